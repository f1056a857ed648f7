# SPDX-License-Identifier: MIT
"""The statistics the measurements print: percentiles and medians, frames from damage times."""
import statistics


def percentile(values, fraction):
    """The value a `fraction` (0.99 for p99) of the way through the sorted values, by rank."""
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(fraction * (len(ordered) - 1))))]


def median(values):
    return statistics.median(values)


def frames_from(times_us, gap_us=10_000):
    """A frame's presents arrive in a burst: damage reports each closer than gap_us to the one
    before are one frame, at the time of its first."""
    frames = []
    last = None
    for t in times_us:
        if last is None or t - last > gap_us:
            frames.append(t)
        last = t
    return frames


def intervals_ms(frames_us):
    return [(b - a) / 1000 for a, b in zip(frames_us, frames_us[1:])]
