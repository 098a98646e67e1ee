"""The slow-client attack on vexa-serve, with figures: how many connections
the server held and what the legitimate client waited meanwhile. A benchmark,
not a test; loopback only, bounded in count and time, stops by itself.
usage: python3 bench/slow_clients_bench.py [--serve build/src/vexa-serve]
         [--slow 1000] [--idle 0] [--seconds 20]"""

import argparse
import os
import statistics
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "testbed"))
import slow_clients  # noqa: E402


def peak_memory_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        return next(int(l.split()[1]) for l in f if l.startswith("VmHWM:"))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--serve", default="build/src/vexa-serve")
    parser.add_argument("--slow", type=int, default=1000, help="connections that drip a head that never ends")
    parser.add_argument("--idle", type=int, default=0, help="connections that send nothing")
    parser.add_argument("--seconds", type=float, default=20.0)
    args = parser.parse_args()

    server, port = slow_clients.start_server(args.serve)
    try:
        attack = slow_clients.Attack(server, port, args.slow, args.idle, args.seconds).run()
        alive = server.poll() is None
        memory = peak_memory_kib(server.pid) if alive else None
        cpu = slow_clients.cpu_seconds(server.pid) if alive else None
    finally:
        if server.poll() is None:
            server.terminate()
            server.wait(timeout=10)
        server.stdout.close()

    fewest, most = attack.steady_held()
    latencies = sorted(t * 1000 for t, _, _ in attack.legit)
    answered = sum(1 for _, status, complete in attack.legit if status == 200 and complete)
    print(f"attack: {args.slow} slow + {args.idle} idle connections for {args.seconds:g} s on 127.0.0.1:{port}")
    print(f"server running at the end: {'yes' if alive else 'NO'}"
          + (f", peak resident memory {memory / 1024:.1f} MiB, processor time {cpu:.2f} s"
             f" ({100 * cpu / args.seconds:.0f}% of one core)" if alive else ""))
    print(f"connections the server held after the first second: fewest {fewest}, most {most}")
    print("attack connections ended by the server: "
          + ", ".join(f"{n} {how}" for how, n in attack.ended.items()) + f"; {attack.refused} not taken")
    print(f"legitimate requests: {len(attack.legit)}, answered 200 in full: {answered}")
    if latencies:
        p99 = latencies[min(len(latencies) - 1, int(len(latencies) * 0.99))]
        print(f"legitimate latency: median {statistics.median(latencies):.1f} ms, "
              f"99th percentile {p99:.1f} ms, worst {latencies[-1]:.1f} ms")
    return 0 if alive and answered == len(attack.legit) else 1


if __name__ == "__main__":
    sys.exit(main())
