// The owning link of the data-definition model: a std::unique_ptr that reads
// like the plain pointer the model's users work with.
//
// An owner holds each child in an Owned<T> (a single association) or in a
// std::vector<Owned<T>> (an ordered collection); the child is destroyed with
// its owner. Owned<T> converts to T*, so code that reads the tree (`t->form`,
// `for (Tabelle* t : topic->tabellen)`, `Element* e = a->elemente[0]`) sees
// pointers. Only ownership changes need the explicit operations: reset() takes
// a new child and destroys the old one, release() gives the child up without
// destroying it, which is what a child being destroyed on its own does with its
// owner's link. There is no assignment of a pointer or of nullptr: with the
// plain pointers it replaces, `link = nullptr` forgot a child, with a
// unique_ptr it destroys it, so either is written out as release() or reset().
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

template <class T>
class Owned {
public:
    Owned() noexcept = default;
    explicit Owned(T* child) noexcept : child_(child) {}
    Owned(Owned&&) noexcept = default;
    Owned& operator=(Owned&&) noexcept = default;
    ~Owned() = default;

    operator T*() const noexcept { return child_.get(); }
    T* get() const noexcept { return child_.get(); }
    T* operator->() const noexcept { return child_.get(); }
    T& operator*() const noexcept { return *child_; }

    // Takes `child` and destroys the one held before.
    void reset(T* child = nullptr) noexcept { child_.reset(child); }
    // Gives the child up: the caller owns it now.
    T* release() noexcept { return child_.release(); }

private:
    std::unique_ptr<T> child_;
};

// A collection of owned children holds the same objects, in the same order,
// as a list of pointers.
template <class T>
bool operator==(const std::vector<Owned<T>>& owned, const std::vector<T*>& pointers)
{
    if (owned.size() != pointers.size())
        return false;
    for (std::size_t i = 0; i < owned.size(); ++i) {
        if (owned[i].get() != pointers[i])
            return false;
    }
    return true;
}
