// @vitest-environment jsdom
import { act, useState } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { domRoot, settle, stubCommands } from '../testing';
import { DatePicker } from './DatePicker';
import { DateRangePicker } from './DateRangePicker';

const dom = domRoot();
let changes: string[][];

beforeEach(() => {
  // A local noon, so the test reads the same day in every zone.
  vi.useFakeTimers({ toFake: ['Date'] });
  vi.setSystemTime(new Date(2025, 0, 31, 12, 0));
  changes = [];
  stubCommands(() => ({}));
});
afterEach(() => {
  vi.useRealTimers();
});

function Range({ from, to }: { from: string; to: string }) {
  const [range, setRange] = useState({ from, to });
  return (
    <DateRangePicker
      from={range.from}
      to={range.to}
      onChange={(f, t) => {
        changes.push([f, t]);
        setRange({ from: f, to: t });
      }}
    />
  );
}

const doc = () => dom.container.ownerDocument;
const byLabel = (name: string) => doc().querySelector<HTMLButtonElement>(`button[aria-label="${name}"]`)!;
const byText = (text: string) => [...doc().querySelectorAll<HTMLButtonElement>('button')].find((b) => b.textContent?.trim() === text)!;
const day = (date: string) => doc().querySelector<HTMLButtonElement>(`[data-date="${date}"]`)!;
const popup = () => doc().querySelector('[role="dialog"]');
const click = async (element: HTMLElement) => {
  await act(async () => element.click());
  await settle();
};
const hover = async (element: HTMLElement) => {
  await act(async () => element.dispatchEvent(new MouseEvent('mouseover', { bubbles: true })));
};

describe('DateRangePicker', () => {
  it('two clicks set the range with the earlier day first and close the pop-up', async () => {
    await dom.render(<Range from="2025-01-31" to="2025-01-31" />);
    expect(byLabel('Period: Today')).toBeTruthy();
    await click(byLabel('Period: Today'));
    expect(doc().body.textContent).toContain('Click a start day, then an end day');
    await click(day('2025-01-20'));
    expect(doc().body.textContent).toContain('Now click the last day');
    // Hovering shows the tentative range.
    await hover(day('2025-01-12'));
    expect(day('2025-01-15').className).toContain('calendar-inside');
    await click(day('2025-01-12'));
    expect(changes).toEqual([['2025-01-12', '2025-01-20']]);
    expect(popup()).toBeNull();
    expect(byLabel('Period: 12 – 20 Jan 2025')).toBeTruthy();
  });

  it('a preset sets its range; Escape closes without a change', async () => {
    await dom.render(<Range from="2025-01-31" to="2025-01-31" />);
    await click(byLabel('Period: Today'));
    expect(day('2025-02-01').disabled).toBe(true);
    expect(byLabel('Next month').disabled).toBe(true);
    await click(byText('Last month'));
    expect(changes).toEqual([['2024-12-01', '2024-12-31']]);
    await click(byLabel('Period: Last month'));
    await act(async () => doc().dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true })));
    expect(popup()).toBeNull();
    expect(changes).toHaveLength(1);
  });

  it('steps a whole month by months and refuses a step past today', async () => {
    await dom.render(<Range from="2025-01-01" to="2025-01-31" />);
    expect(byLabel('Next period').disabled).toBe(true);
    await click(byLabel('Previous period'));
    expect(changes).toEqual([['2024-12-01', '2024-12-31']]);
    expect(byLabel('Next period').disabled).toBe(false);
  });
});

describe('DatePicker', () => {
  function Single({ allowFuture }: { allowFuture?: boolean }) {
    const [value, setValue] = useState('2025-01-31');
    return (
      <DatePicker
        value={value}
        allowFuture={allowFuture}
        onChange={(date) => {
          changes.push([date]);
          setValue(date);
        }}
      />
    );
  }

  it('names the day, keeps to the past unless the future is allowed, and offers quick days', async () => {
    await dom.render(<Single />);
    expect(byLabel('Next day').disabled).toBe(true);
    await click(byLabel('Previous day'));
    expect(byLabel('Date: Yesterday')).toBeTruthy();
    await click(byLabel('Date: Yesterday'));
    expect([...popup()!.querySelectorAll('.datepick-quick button')].map((b) => b.textContent)).toEqual(['Today', 'Yesterday', '2 days ago']);
    await click(byText('2 days ago'));
    expect(changes).toEqual([['2025-01-30'], ['2025-01-29']]);
    expect(byLabel('Date: Wed, 29 Jan, 2025')).toBeTruthy();
  });

  it('with the future allowed, steps past today and offers tomorrow', async () => {
    await dom.render(<Single allowFuture />);
    await click(byLabel('Next day'));
    expect(byLabel('Date: Tomorrow')).toBeTruthy();
    await click(byLabel('Date: Tomorrow'));
    expect([...popup()!.querySelectorAll('.datepick-quick button')].map((b) => b.textContent)).toEqual(['Today', 'Tomorrow', 'Yesterday']);
    expect(day('2025-02-05').disabled).toBe(false);
  });
});
