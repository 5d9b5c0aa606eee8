// The generation's view of a collected object: every object of a tree that
// the collection builds is one of the generation's classes (genClasses.h), so
// a base pointer is cast back to its class.
//     const genTabelle& table = gen<genTabelle>(tabelle);   // Tabelle*
// The result is const when the pointer is; a wrong class throws
// std::bad_cast.
#pragma once

#include <type_traits>

template <class Gen, class Base>
auto& gen(Base* object)
{
    using Result = std::conditional_t<std::is_const_v<Base>, const Gen, Gen>;
    return dynamic_cast<Result&>(*object);
}
