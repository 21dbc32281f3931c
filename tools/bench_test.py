#!/usr/bin/env python3
"""The benchmark's own arithmetic: percentiles, ratios and the table cells."""

import math
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bench  # noqa: E402


class FiguresTest(unittest.TestCase):
    def test_percentiles_are_nearest_rank(self):
        hundred = list(range(100, 0, -1))  # 100 down to 1: order must not matter
        cases = [
            (hundred, 0.5, 50),
            (hundred, 0.95, 95),
            (hundred, 0.99, 99),
            (hundred, 1.0, 100),
            ([7.0], 0.99, 7.0),
            ([3, 1, 2], 0.5, 2),
            ([1, 2, 3, 4], 0.5, 2),
            ([1, 2, 3, 4], 0.99, 4),
            (list(range(1, 51)), 0.99, 50),  # of 50 samples the 99th is the largest
        ]
        for samples, fraction, expected in cases:
            with self.subTest(n=len(samples), fraction=fraction):
                self.assertEqual(bench.percentile(samples, fraction), expected)
        self.assertTrue(math.isnan(bench.percentile([], 0.5)))

    def test_ratios_against_a_floor_of_nothing(self):
        self.assertEqual(bench.ratio(12.0, 10.0), 1.2)
        self.assertEqual(bench.ratio(0.0, 0.0), 1.0)
        self.assertTrue(math.isinf(bench.ratio(3.0, 0.0)))
        self.assertTrue(math.isnan(bench.ratio(math.nan, 1.0)))

    def test_table_rows_carry_unit_and_ratio(self):
        text = bench.table([("idle context switches", "1/s", 14.5, 13.75), ("handles", "count", 36, 0)])
        self.assertEqual(text.splitlines(), [
            "| measure | tray | floor | tray / floor |",
            "|---|---|---|---|",
            "| idle context switches (1/s) | 14.5 | 13.8 | 1.05 |",
            "| handles (count) | 36 | 0 | ∞ |",
        ])


if __name__ == "__main__":
    unittest.main()
