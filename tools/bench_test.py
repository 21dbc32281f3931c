#!/usr/bin/env python3
"""The benchmark's own arithmetic: percentiles, ratios and the table cells."""

import csv
import math
import os
import sys
import tempfile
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

    def test_the_program_measured_heads_the_table_and_the_csv(self):
        program = ("this kernel runs 32-bit code", "32-bit", "32-bit")
        lines = bench.table([("handles", "count", 36, 12)], program).splitlines()
        self.assertEqual(lines[2], "| program measured (this kernel runs 32-bit code) | 32-bit | 32-bit | same |")
        self.assertEqual(lines[3], "| handles (count) | 36 | 12 | 3 |")
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "results.csv")
            bench.write_csv(path, [("handles", "count", 36, 12)], program)
            with open(path, newline="") as written:
                self.assertEqual(list(csv.reader(written))[:3], [
                    ["measure", "unit", "tray", "floor"],
                    ["program measured (this kernel runs 32-bit code)", "", "32-bit", "32-bit"],
                    ["handles", "count", "36", "12"],
                ])


class MemoryAccountTest(unittest.TestCase):
    def test_each_step_is_charged_what_it_added_and_the_rest_is_the_tray(self):
        # KiB: a floor of 18432, two libraries, two threads, a tray of 22528.
        steps = [("library a.dll", 18432 + 512), ("library b.dll", 18432 + 512 + 256),
                 ("2 more threads", 18432 + 512 + 256 + 2048)]
        rows = bench.account_rows(18432, steps, 22528)
        self.assertEqual(rows, [
            ("library a.dll", 0.5),
            ("library b.dll", 0.25),
            ("2 more threads", 2.0),
            ("the tray's own code, data and heap (the rest)", 1.25),
            ("the tray above the floor, in all", 4.0),
        ])
        self.assertAlmostEqual(sum(mib for _, mib in rows[:-1]), rows[-1][1])

    def test_without_steps_everything_is_the_trays_own(self):
        self.assertEqual(bench.account_rows(1024, [], 3072), [
            ("the tray's own code, data and heap (the rest)", 2.0),
            ("the tray above the floor, in all", 2.0),
        ])

    def test_the_table_shows_two_decimals(self):
        self.assertEqual(bench.account_table([("library a.dll", 0.123)]).splitlines(), [
            "| resident memory above the floor: what | MiB |", "|---|---|", "| library a.dll | 0.12 |"])


class ProgramKindTest(unittest.TestCase):
    @staticmethod
    def image(machine, signature=b"PE\0\0"):
        header = bytearray(512)
        header[:2] = b"MZ"
        header[0x3C:0x40] = (0x80).to_bytes(4, "little")
        header[0x80:0x84] = signature
        header[0x84:0x86] = machine.to_bytes(2, "little")
        return bytes(header)

    def test_the_header_names_the_machine(self):
        cases = [(0x14C, "32-bit"), (0x8664, "64-bit")]
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "program.exe")
            for machine, expected in cases:
                with self.subTest(machine=hex(machine)):
                    with open(path, "wb") as out:
                        out.write(self.image(machine))
                    self.assertEqual(bench.pe_bits(path), expected)
            for bad in (self.image(0x1C4), self.image(0x14C, b"NE\0\0")):
                with open(path, "wb") as out:
                    out.write(bad)
                with self.assertRaises(RuntimeError):
                    bench.pe_bits(path)


if __name__ == "__main__":
    unittest.main()
