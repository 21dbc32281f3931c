/*
 * Defines the one product state object that the other files share.
 */
#include "app/ProductState.h"

ProductState productState;
