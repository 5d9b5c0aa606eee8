/*
 * Stores the comment lines of a definition in three lists, one per part, which are allocated
 * together when the first line arrives.
 */
#include "interlis/documentation.h"

#include <utility>

const std::vector<std::string>& Documentation::of(Part part) const
{
    // Static, because the caller receives a reference that must outlive this call.
    static const std::vector<std::string> none;
    return parts ? (*parts)[part] : none;
}

void Documentation::add(Part part, std::string line)
{
    if (!parts)
        parts = std::make_unique<std::array<std::vector<std::string>, 3>>();
    (*parts)[part].push_back(std::move(line));
}

void Documentation::set(Part part, std::vector<std::string> lines)
{
    // Setting nothing must not allocate, or empty() would turn false.
    if (lines.empty() && !parts)
        return;
    if (!parts)
        parts = std::make_unique<std::array<std::vector<std::string>, 3>>();
    (*parts)[part] = std::move(lines);
}
