// An allocator for the large arrays an open document keeps (its reader's
// text, tokens, symbols, the outline's answer): a block of at least
// largeBlockSize bytes gets pages of its own from the system and goes back
// to it when freed; smaller ones come from operator new. The server's
// threads each have a heap of their own in glibc, and a heap keeps the pages
// that its largest blocks once took (the allocator places a large block in
// a heap's free space before it maps one, and does not give back the top
// of a thread's heap on malloc_trim): with the blocks outside the heaps, the
// memory of the server follows the documents it holds.
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <new>
#include <string>
#include <vector>

constexpr std::size_t largeBlockSize = std::size_t{256} << 10;

template <class T>
struct LargeBlockAllocator {
    using value_type = T;

    LargeBlockAllocator() noexcept = default;
    template <class U>
    LargeBlockAllocator(const LargeBlockAllocator<U>&) noexcept
    {
    }

    T* allocate(std::size_t n)
    {
        if (n > static_cast<std::size_t>(-1) / sizeof(T))
            throw std::bad_array_new_length();
        const std::size_t bytes = n * sizeof(T);
        if (bytes < largeBlockSize)
            return static_cast<T*>(::operator new(bytes));
        void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (block == MAP_FAILED)
            throw std::bad_alloc();
        return static_cast<T*>(block);
    }

    void deallocate(T* p, std::size_t n) noexcept
    {
        const std::size_t bytes = n * sizeof(T);
        if (bytes < largeBlockSize)
            ::operator delete(p);
        else
            munmap(p, bytes);
    }

    template <class U>
    bool operator==(const LargeBlockAllocator<U>&) const noexcept
    {
        return true;
    }
};

template <class T>
using LargeVector = std::vector<T, LargeBlockAllocator<T>>;
using LargeString = std::basic_string<char, std::char_traits<char>, LargeBlockAllocator<char>>;
