import { ChevronLeft, ChevronRight } from 'lucide-react';
import { useEffect, useRef, type KeyboardEvent, type RefObject } from 'react';
import { addDays, firstOfMonth, fullDate, monthGrid, monthTitle, shiftMonth, weekdayHeads } from '../dateRange';
import { useLanguage } from '../i18n/language';
import { useLatest } from '../useLatest';
import './datePickers.css';

/** How a day looks: in the chosen range, at one of its ends, or neither. */
export type DayMark = 'end' | 'inside' | null;

/**
 * A month of six weeks, Monday first. Arrow keys move between days (and
 * across months), Enter or a click picks one.
 */
export function Calendar({
  month,
  onMonth,
  today,
  allowFuture = false,
  markOf,
  onPick,
  onHover,
  focusDate,
}: {
  /** Any date of the month shown. */
  month: string;
  onMonth: (month: string) => void;
  today: string;
  allowFuture?: boolean;
  markOf: (date: string) => DayMark;
  onPick: (date: string) => void;
  onHover?: (date: string | null) => void;
  /** The day that takes the focus when the calendar opens. */
  focusDate?: string;
}) {
  const { lang, t } = useLanguage();
  const grid = monthGrid(month);
  const first = firstOfMonth(month);
  const nextFirst = shiftMonth(month, 1);
  const box = useRef<HTMLDivElement>(null);
  const wanted = useRef<string | null>(focusDate ?? null);
  const moveMonth = useLatest(onMonth);

  // A day asked for by the keyboard takes the focus once its month is shown.
  useEffect(() => {
    const date = wanted.current;
    if (!date) return;
    const button = box.current?.querySelector<HTMLButtonElement>(`[data-date="${date}"]`);
    if (button) {
      button.focus();
      wanted.current = null;
    }
  });

  const future = (date: string) => !allowFuture && date > today;
  const onKey = (event: KeyboardEvent<HTMLButtonElement>, date: string) => {
    const step = { ArrowLeft: -1, ArrowRight: 1, ArrowUp: -7, ArrowDown: 7 }[event.key];
    if (step === undefined) return;
    event.preventDefault();
    const target = addDays(date, step);
    if (future(target)) return;
    wanted.current = target;
    if (firstOfMonth(target) !== first) moveMonth.current(target);
    else box.current?.querySelector<HTMLButtonElement>(`[data-date="${target}"]`)?.focus();
  };

  return (
    <div className="calendar" ref={box} onMouseLeave={() => onHover?.(null)}>
      <div className="calendar-head">
        <button type="button" className="calendar-nav" aria-label={t('Previous month')} onClick={() => onMonth(shiftMonth(month, -1))}>
          <ChevronLeft size={18} />
        </button>
        <span className="calendar-title" aria-live="polite">
          {monthTitle(first, lang)}
        </span>
        <button
          type="button"
          className="calendar-nav"
          aria-label={t('Next month')}
          disabled={future(nextFirst)}
          onClick={() => onMonth(nextFirst)}
        >
          <ChevronRight size={18} />
        </button>
      </div>
      <div className="calendar-grid" role="group" aria-label={monthTitle(first, lang)}>
        {weekdayHeads(lang).map((head, i) => (
          <span key={i} className="calendar-weekday" aria-hidden="true">
            {head}
          </span>
        ))}
        {grid.map((date) => {
          const mark = markOf(date);
          const classes = ['calendar-day'];
          if (firstOfMonth(date) !== first) classes.push('calendar-other');
          if (date === today) classes.push('calendar-today');
          if (mark) classes.push(`calendar-${mark}`);
          return (
            <button
              key={date}
              type="button"
              data-date={date}
              className={classes.join(' ')}
              disabled={future(date)}
              aria-label={fullDate(date, lang)}
              aria-pressed={mark !== null}
              aria-current={date === today ? 'date' : undefined}
              tabIndex={date === (focusDate ?? today) ? 0 : -1}
              onClick={() => onPick(date)}
              onMouseEnter={() => onHover?.(date)}
              onFocus={() => onHover?.(date)}
              onKeyDown={(event) => onKey(event, date)}
            >
              {Number(date.slice(8))}
            </button>
          );
        })}
      </div>
    </div>
  );
}

/**
 * A pop-up beside its button: Escape or a press outside closes it, and the
 * focus goes back to the button.
 */
export function usePopup(box: RefObject<HTMLElement | null>, trigger: RefObject<HTMLElement | null>, open: boolean, onClose: () => void) {
  const close = useLatest(onClose);
  useEffect(() => {
    if (!open) return;
    const onDown = (event: MouseEvent) => {
      const target = event.target as Node;
      if (box.current?.contains(target) || trigger.current?.contains(target)) return;
      close.current();
    };
    const onKey = (event: globalThis.KeyboardEvent) => {
      if (event.key !== 'Escape') return;
      // The pop-up is the innermost thing open: Escape is its own, not the dialog's or the screen's.
      event.stopPropagation();
      event.preventDefault();
      close.current();
      trigger.current?.focus();
    };
    document.addEventListener('mousedown', onDown);
    window.addEventListener('keydown', onKey, true);
    return () => {
      document.removeEventListener('mousedown', onDown);
      window.removeEventListener('keydown', onKey, true);
    };
  }, [open, box, trigger, close]);
}
