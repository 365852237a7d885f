// The page's periodic online work. A slow or failing service must never hold
// up a cashier, so the work runs in the background, one cycle at a time: a
// cycle asked for while one runs is folded into a single run after it.

export const kOnlineCycleMs = 21_600_000;

export type CycleStep = () => Promise<unknown>;

/** Runs the steps one after another; at most one run at a time, later asks folded into one. */
export class CycleGate {
  private running = false;
  private again = false;

  constructor(private readonly steps: () => readonly CycleStep[]) {}

  /** Whether a cycle runs now. */
  get busy(): boolean {
    return this.running;
  }

  async run(): Promise<void> {
    if (this.running) {
      this.again = true;
      return;
    }
    this.running = true;
    try {
      do {
        this.again = false;
        for (const step of this.steps()) {
          // A failed step is dropped: the next cycle tries again.
          await step().catch(() => {});
        }
      } while (this.again);
    } finally {
      this.running = false;
    }
  }
}

/**
 * Runs the gate now, then every `everyMs`, and whenever the network comes
 * back; answers the function that stops all three.
 */
export function startCycle(gate: CycleGate, target: Pick<Window, 'addEventListener' | 'removeEventListener'>, everyMs = kOnlineCycleMs): () => void {
  const tick = () => void gate.run();
  tick();
  const timer = setInterval(tick, everyMs);
  target.addEventListener('online', tick);
  return () => {
    clearInterval(timer);
    target.removeEventListener('online', tick);
  };
}
