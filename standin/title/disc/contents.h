#pragma once

// What is on the sample title's disc. To put more there, write a function that adds its files to
// the DiscWriter and name it in the table in contents.cpp.

#include "standin/authoring/disc/disc_writer.h"

namespace sample {

authoring::DiscWriter SampleDisc();

}  // namespace sample
