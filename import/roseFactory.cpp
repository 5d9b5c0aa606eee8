/*
 * Looks the keyword up in the referenced definition at each call.
 */
#include "import/roseFactory.h"

std::string roseWertebereich::typeKeyword() const
{
    return get_Definition()->name;
}
