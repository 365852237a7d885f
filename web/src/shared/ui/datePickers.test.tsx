// @vitest-environment jsdom
import { queryByRole } from '@testing-library/dom';
import { act, useState } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { domRoot, stubCommands } from '../testing';
import { button, buttons, clickAndSettle } from '../testQueries';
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
/** A day of the calendar, named in full. */
const day = (name: string) => button(name);
const popup = () => queryByRole(doc().body, 'dialog');
const hover = async (element: HTMLElement) => {
  await act(async () => element.dispatchEvent(new MouseEvent('mouseover', { bubbles: true })));
};

describe('DateRangePicker', () => {
  it('two clicks set the range with the earlier day first and close the pop-up', async () => {
    await dom.render(<Range from="2025-01-31" to="2025-01-31" />);
    expect(button('Period: Today')).toBeTruthy();
    await clickAndSettle(button('Period: Today'));
    expect(doc().body.textContent).toContain('Click a start day, then an end day');
    await clickAndSettle(day('20 Jan 2025'));
    expect(doc().body.textContent).toContain('Now click the last day');
    // Hovering shows the tentative range.
    await hover(day('12 Jan 2025'));
    expect(day('15 Jan 2025').className).toContain('calendar-inside');
    await clickAndSettle(day('12 Jan 2025'));
    expect(changes).toEqual([['2025-01-12', '2025-01-20']]);
    expect(popup()).toBeNull();
    expect(button('Period: 12 – 20 Jan 2025')).toBeTruthy();
  });

  it('a preset sets its range; Escape closes without a change', async () => {
    await dom.render(<Range from="2025-01-31" to="2025-01-31" />);
    await clickAndSettle(button('Period: Today'));
    expect(day('1 Feb 2025').disabled).toBe(true);
    expect(button('Next month').disabled).toBe(true);
    await clickAndSettle(button('Last month'));
    expect(changes).toEqual([['2024-12-01', '2024-12-31']]);
    await clickAndSettle(button('Period: Last month'));
    await act(async () => doc().dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true })));
    expect(popup()).toBeNull();
    expect(changes).toHaveLength(1);
  });

  it('steps a whole month by months and refuses a step past today', async () => {
    await dom.render(<Range from="2025-01-01" to="2025-01-31" />);
    expect(button('Next period').disabled).toBe(true);
    await clickAndSettle(button('Previous period'));
    expect(changes).toEqual([['2024-12-01', '2024-12-31']]);
    expect(button('Next period').disabled).toBe(false);
  });
});

describe('DatePicker', () => {
  const kQuickDays = /^(Today|Tomorrow|Yesterday|2 days ago)$/;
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
    expect(button('Next day').disabled).toBe(true);
    await clickAndSettle(button('Previous day'));
    expect(button('Date: Yesterday')).toBeTruthy();
    await clickAndSettle(button('Date: Yesterday'));
    expect(buttons(kQuickDays, popup()!).map((b) => b.textContent)).toEqual(['Today', 'Yesterday', '2 days ago']);
    await clickAndSettle(button('2 days ago'));
    expect(changes).toEqual([['2025-01-30'], ['2025-01-29']]);
    expect(button('Date: Wed, 29 Jan, 2025')).toBeTruthy();
  });

  it('with the future allowed, steps past today and offers tomorrow', async () => {
    await dom.render(<Single allowFuture />);
    await clickAndSettle(button('Next day'));
    expect(button('Date: Tomorrow')).toBeTruthy();
    await clickAndSettle(button('Date: Tomorrow'));
    expect(buttons(kQuickDays, popup()!).map((b) => b.textContent)).toEqual(['Today', 'Tomorrow', 'Yesterday']);
    expect(day('5 Feb 2025').disabled).toBe(false);
  });
});
