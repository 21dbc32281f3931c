/*
 * Gives the shared product record its storage for the whole process.
 */
#include "core/ProductState.h"

ProductState productState;
