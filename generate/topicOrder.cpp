#include "generate/topicOrder.h"

#include "generate/genCast.h"

#include <algorithm>

std::vector<genThema*> topicOrder(const DatenModell& model)
{
    std::vector<genThema*> topics;
    for (const auto& entry : model.themen)
        topics.push_back(&gen<genThema>(entry.second));
    // The map gives the name order; the positions come first.
    std::stable_sort(topics.begin(), topics.end(),
                     [](const genThema* a, const genThema* b) { return a->position < b->position; });
    return topics;
}
