// @vitest-environment jsdom
import { act, useLayoutEffect } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { EventHubContext, type EventHubState } from './eventHub';
import { domRoot } from './testing';
import { button } from './testQueries';
import { Loaded } from './ui/Loaded';
import { useLoad, type LoadOptions, type LoadState } from './useLoad';

const dom = domRoot();

/** A fetch whose answers the test hands out one by one, in any order. */
function pending() {
  const calls: Array<{ key: string; resolve: (value: string) => void; reject: (error: Error) => void }> = [];
  const fetchFor = (key: string) => () =>
    new Promise<string>((resolve, reject) => {
      calls.push({ key, resolve, reject });
    });
  return { calls, fetchFor };
}

function hubWith(tick: number): EventHubState {
  return { tick, printers: [], reloadPrinters: async () => {}, inbox: [], markInboxRead: () => {} };
}

interface Stage {
  key: string | null;
  tick: number;
}

async function mount(stage: Stage, fetchFor: (key: string) => () => Promise<string>, options: LoadOptions = {}) {
  let seen: LoadState<string> | null = null;
  function Screen({ load }: { load: string | null }) {
    const state = useLoad(load, fetchFor(load ?? ''), options);
    useLayoutEffect(() => {
      seen = state;
    });
    return <Loaded load={state}>{(data) => <p>{data}</p>}</Loaded>;
  }
  const show = (next: Stage) =>
    dom.render(
      <EventHubContext.Provider value={hubWith(next.tick)}>
        <Screen load={next.key} />
      </EventHubContext.Provider>,
    );
  await show(stage);
  return {
    state: () => seen!,
    change: async (next: Partial<Stage>) => {
      Object.assign(stage, next);
      await show(stage);
    },
  };
}

afterEach(() => {
  vi.useRealTimers();
});

describe('useLoad', () => {
  const cases: Array<{ name: string; run: () => Promise<void> }> = [
    {
      name: 'the newest request wins over a slower older one',
      run: async () => {
        const { calls, fetchFor } = pending();
        const view = await mount({ key: 'monday', tick: 0 }, fetchFor);
        await view.change({ key: 'tuesday' });
        expect(calls.map((c) => c.key)).toEqual(['monday', 'tuesday']);
        await act(async () => calls[1].resolve('tuesday rows'));
        await act(async () => calls[0].resolve('monday rows'));
        expect(view.state().data).toBe('tuesday rows');
        // An answer for the key left behind is never shown under the new one.
        await view.change({ key: 'wednesday' });
        expect(view.state().data).toBeUndefined();
        expect(dom.container.querySelector('[role="status"]')?.textContent).toBe('Loading…');
      },
    },
    {
      name: 'a failed first load shows the failure and Try again loads it',
      run: async () => {
        const { calls, fetchFor } = pending();
        const view = await mount({ key: 'menu', tick: 0 }, fetchFor);
        await act(async () => calls[0].reject(new Error('The database is busy.')));
        expect(view.state()).toMatchObject({ data: undefined, error: 'The database is busy.' });
        const alert = dom.container.querySelector('[role="alert"]')!;
        expect(alert.textContent).toBe('The database is busy.');
        await act(async () => button('Try again').click());
        expect(calls).toHaveLength(2);
        await act(async () => calls[1].resolve('menu rows'));
        expect(view.state()).toMatchObject({ data: 'menu rows', error: '' });
        expect(dom.container.querySelector('[role="alert"]')).toBeNull();
        expect(dom.container.textContent).toBe('menu rows');
      },
    },
    {
      name: 'a failed refresh keeps the rows shown under the failure',
      run: async () => {
        const { calls, fetchFor } = pending();
        const view = await mount({ key: 'menu', tick: 0 }, fetchFor);
        await act(async () => calls[0].resolve('menu rows'));
        await act(async () => {
          const again = view.state().reload();
          calls[1].reject(new Error('Locked.'));
          await again;
        });
        expect(view.state()).toMatchObject({ data: 'menu rows', error: 'Locked.' });
        expect(dom.container.textContent).toContain('menu rows');
      },
    },
    {
      name: "a change from a phone loads again, unless the screen says otherwise",
      run: async () => {
        const { calls, fetchFor } = pending();
        const view = await mount({ key: 'floor', tick: 0 }, fetchFor);
        await view.change({ tick: 1 });
        expect(calls).toHaveLength(2);
        await dom.unmount();
        const quiet = pending();
        const without = await mount({ key: 'floor', tick: 1 }, quiet.fetchFor, { refreshOnChange: false });
        await without.change({ tick: 2 });
        expect(quiet.calls).toHaveLength(1);
      },
    },
    {
      name: 'polling runs on its timer and stops when the screen goes',
      run: async () => {
        vi.useFakeTimers();
        const { calls, fetchFor } = pending();
        await mount({ key: 'kitchen', tick: 0 }, fetchFor, { everyMs: 5000 });
        expect(calls).toHaveLength(1);
        await act(async () => vi.advanceTimersByTime(10_000));
        expect(calls).toHaveLength(3);
        await dom.unmount();
        await act(async () => vi.advanceTimersByTime(20_000));
        expect(calls).toHaveLength(3);
      },
    },
  ];

  it.each(cases)('$name', async ({ run }) => {
    await run();
  });
});
