#include <cstdio>

#define VMA_IMPLEMENTATION
#include <vk_mem_alloc.h>
