#!/usr/bin/env python3
"""The soak's verdict on the figures it samples: the heap's growth in steps
to its working size passes, a steady leak of any figure fails."""
import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import soak  # noqa: E402

# Anonymous resident KiB of the station after each of 100 cycles of a real
# run (seed 1234): steps up to the 47th cycle, then flat.
HEAP_IN_STEPS = [int(v) for v in """
18320 21748 21748 23360 26576 28376 29360 29360 29416 29456 29556 29736 29868 29856 30824 30816
31560 31580 31880 31960 32124 32152 32140 32236 32424 31528 31516 31652 31640 31676 31664 31712
31724 31780 30936 30960 30976 31740 31836 31860 33416 33476 33544 33564 33700 33772 34188 34200
34188 34188 34200 34200 34216 34232 34232 34276 34276 34292 33020 33676 33712 33760 33760 33748
33760 33760 33872 33872 33860 33136 33140 33216 33872 33960 33948 33948 34140 34144 34136 34148
34148 34148 34136 34176 34188 33288 33316 33320 34000 34012 34016 34028 34032 34044 34052 34052
34084 34112 34100 34116""".split()]

# The same of a run (seed 7) on a machine where, after the steps, the figure
# crept on by what Wine's WinINet keeps of each request (16 KiB a cycle).
HEAP_CREEPING = [int(v) for v in """
20228 21904 23536 24452 25348 26028 26060 27068 28552 29676 29956 29604 29796 29828 29884 30668
30692 31608 31648 32028 32068 32940 32248 32972 33084 33176 33964 34224 34256 34264 34288 34556
34576 34812 34836 34880 34932 34920 35044 35052 35056 35084 35100 35088 35132 35128 35144 35168
35172 35200 35240 35260 35312 35328 35328 35344 35356 35388 35432 35452 35440 35468 35488 35496
35528 35536 35548 35560 35572 35604 35644 35636 35684 35696 35716 35716 35736 35756 35768 35756
35756 35768 35788 35832 35864 35868 35880 35896 35904 35924 35940 35932 35936 35948 35980 35996
36008 36040 36056 36084""".split()]


def judged(series=HEAP_IN_STEPS, **changes):
    """The judge's (lines, summary, problems) on the samples of a clean run
    with this memory series, with figure -> function(cycle, value)
    applied."""
    samples = []
    for cycle, memory in enumerate(series):
        figures = {"handles": 48, "threads": 1, "gdi": 51, "dcs": min(9 + cycle, 47), "user": 30,
                   "windows": 4, "memory": memory}
        for name, change in changes.items():
            figures[name] = change(cycle, figures[name])
        samples.append(dict((name, figures[name]) for name in soak.BOUNDS))
    return soak.judge(samples)


def run(series=HEAP_IN_STEPS, **changes):
    return judged(series, **changes)[2]


class Judge(unittest.TestCase):
    def test_clean_runs_pass(self):
        for name, series in [("steps", HEAP_IN_STEPS), ("creeping", HEAP_CREEPING)]:
            with self.subTest(series=name):
                self.assertEqual(run(series), [])

    def test_memory_of_a_short_run_is_not_judged(self):
        # A run shorter than the climb to the working size: its memory
        # figure is reported, never taken for a leak; the counts are still
        # judged.
        for cycles in (30, 60, 99):
            with self.subTest(cycles=cycles):
                lines, summary, problems = judged(HEAP_CREEPING[:cycles])
                self.assertEqual(problems, [])
                wanted = "not judged: %d cycles, at least 100 needed" % cycles
                self.assertTrue(any(("memory " + wanted) in line for line in lines), lines)
                self.assertIn("memory %d -> %d KiB (%s)" % (HEAP_CREEPING[0], HEAP_CREEPING[cycles - 1], wanted),
                              summary)
                self.assertIn("handles slope too high",
                              run(HEAP_CREEPING[:cycles], handles=lambda c, v: v + c // 2))

    def test_leaks_fail(self):
        cases = [
            ("memory", lambda c, v: v + 40 * c, "memory slope too high"),          # 2.5 KiB a phone
            ("memory", lambda c, v: v + (3072 if c >= 90 else 0), "memory growth too high"),
            ("handles", lambda c, v: v + c // 5, "handles slope too high"),         # one per 80 phones
            ("threads", lambda c, v: v + (1 if c == 99 else 0), "threads growth too high"),
            ("gdi", lambda c, v: v + c // 4, "gdi slope too high"),
            ("dcs", lambda c, v: v + 3 * c, "dcs slope too high"),
            ("windows", lambda c, v: v + c // 5, "windows slope too high"),
        ]
        for name, change, problem in cases:
            with self.subTest(name=name, problem=problem):
                self.assertIn(problem, run(**{name: change}))


if __name__ == "__main__":
    unittest.main()
