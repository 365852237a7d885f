import { afterEach, describe, expect, it, vi } from 'vitest';
import { CycleGate, kOnlineCycleMs, startCycle } from './onlineCycle';

afterEach(() => {
  vi.useRealTimers();
});

/** A step that waits until the test lets it end. */
function heldStep() {
  const runs: Array<() => void> = [];
  const step = vi.fn(() => new Promise<void>((done) => runs.push(done)));
  return { step, release: () => runs.shift()?.() };
}

describe('the online cycle', () => {
  it('runs one cycle at a time and folds the asks made meanwhile into one more run', async () => {
    const { step, release } = heldStep();
    const gate = new CycleGate(() => [step]);
    const first = gate.run();
    void gate.run();
    void gate.run();
    await Promise.resolve();
    expect(step).toHaveBeenCalledTimes(1);
    release();
    await vi.waitFor(() => expect(step).toHaveBeenCalledTimes(2));
    release();
    await first;
    expect(step).toHaveBeenCalledTimes(2);
    expect(gate.busy).toBe(false);
  });

  it('goes on with the next step when one fails', async () => {
    const after = vi.fn(async () => {});
    const gate = new CycleGate(() => [() => Promise.reject(new Error('HTTP 500')), after]);
    await gate.run();
    expect(after).toHaveBeenCalledTimes(1);
  });

  it('runs at once, every six hours and when the network comes back, until stopped', async () => {
    vi.useFakeTimers();
    const step = vi.fn(async () => {});
    const target = new EventTarget();
    const stop = startCycle(new CycleGate(() => [step]), target);
    await vi.advanceTimersByTimeAsync(0);
    expect(step).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(kOnlineCycleMs - 1);
    expect(step).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(step).toHaveBeenCalledTimes(2);
    target.dispatchEvent(new Event('online'));
    await vi.advanceTimersByTimeAsync(0);
    expect(step).toHaveBeenCalledTimes(3);
    stop();
    target.dispatchEvent(new Event('online'));
    await vi.advanceTimersByTimeAsync(kOnlineCycleMs * 2);
    expect(step).toHaveBeenCalledTimes(3);
    expect(vi.getTimerCount()).toBe(0);
  });

  it('a cycle that never ends holds back only the cycle', async () => {
    vi.useFakeTimers();
    const { step } = heldStep();
    const gate = new CycleGate(() => [step]);
    const stop = startCycle(gate, new EventTarget());
    await vi.advanceTimersByTimeAsync(kOnlineCycleMs * 3);
    expect(step).toHaveBeenCalledTimes(1);
    expect(gate.busy).toBe(true);
    stop();
  });
});
