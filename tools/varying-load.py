#!/usr/bin/env python3
"""A load that keeps a system monitor's figures moving, as on a working machine.

One process burns the processor with a duty cycle that drifts between about 10 % and 70 % of
one core (two slow waves, so no two seconds look alike), and grows and shrinks a block of memory
between 20 and 120 MiB on another rhythm. It runs until it is killed, or for --seconds.

  varying-load.py [--seconds N]
"""
import argparse, math, time


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--seconds", type=float, default=0, help="stop after this long (0: never)")
    a = ap.parse_args()
    start = time.monotonic()
    block = bytearray()
    slice_s = 0.1
    while True:
        t = time.monotonic() - start
        if a.seconds and t >= a.seconds:
            return 0
        duty = 0.4 + 0.2 * math.sin(t / 7.0) + 0.1 * math.sin(t / 2.3)
        busy_until = time.monotonic() + slice_s * duty
        x = 0
        while time.monotonic() < busy_until:
            x += 1
        mib = int(70 + 50 * math.sin(t / 11.0))
        want = mib << 20
        if abs(len(block) - want) > (8 << 20):
            block = bytearray(want)
            # Touch every page so the memory counts as used.
            for i in range(0, want, 4096):
                block[i] = 1
        time.sleep(max(0.0, slice_s * (1 - duty)))


if __name__ == "__main__":
    raise SystemExit(main())
