# SPDX-License-Identifier: MIT
"""What the measurement scripts (scripts/measure-*) share: display servers to start and stop
(servers), a process's CPU time and memory read from /proc (process), percentiles, medians and
frames (stats), and the tables they print (report)."""
