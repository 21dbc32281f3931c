/*
 * Checks the shared product state's default name, so nothing may change it earlier.
 */
#include <gtest/gtest.h>
#include "app/ProductState.h"
TEST(ProductStateTest, InitialValues) { EXPECT_EQ(productState.productName, "Brimvault"); }
