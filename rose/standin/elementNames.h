// The elements of the stand-in's model named for the messages of the model
// file's readers: class "Demo::Plan::Punkt", attribute "Name" of class
// "Demo::Plan::Punkt", end 1 of relation 2 of package "Demo". All texts here
// are UTF-8.
#pragma once

#include "rose/standin/standinObjects.h"

#include <initializer_list>
#include <string>

namespace standin::detail {

// "\"" + the text in UTF-8 + "\"".
std::string inQuotes(const std::string& cp1252);

// The element by its kind and path below the top package (or top component
// package); rawName (UTF-8), when given, stands for the element's own name,
// which may not have been converted yet.
std::string describe(const Element* e, const std::string* rawName = nullptr);

// The element by its place, for one whose name is not known yet:
// class 2 of package "Demo".
std::string positional(const Element* e);

// "a class", "a class or a package", "a class, a package or a relation".
std::string kindsText(std::initializer_list<Kind> kinds);

}  // namespace standin::detail
