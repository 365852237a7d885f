import { CalendarDays, ChevronLeft, ChevronRight } from 'lucide-react';
import { useRef, useState, type RefObject } from 'react';
import { DATE_PRESETS, firstOfMonth, matchingPreset, orderedRange, rangeLabel, stepRange, type DateRange } from '../dateRange';
import { localDate } from '../dates';
import { useLanguage, useT } from '../i18n/language';
import { Calendar, usePopup, type DayMark } from './Calendar';
import './datePickers.css';

/** A period of local dates: presets, a two-click calendar, and steps back and forward. */
export function DateRangePicker({
  from,
  to,
  onChange,
  align = 'left',
}: {
  from: string;
  to: string;
  onChange: (from: string, to: string) => void;
  align?: 'left' | 'right';
}) {
  const { lang, t } = useLanguage();
  const [open, setOpen] = useState(false);
  const trigger = useRef<HTMLButtonElement>(null);
  const today = localDate();
  const range = { from, to };
  const label = rangeLabel(range, today, lang);
  const previous = stepRange(range, -1, today);
  const next = stepRange(range, 1, today);
  const go = (r: DateRange | null) => {
    if (r) onChange(r.from, r.to);
  };

  return (
    <div className="datepick">
      <button type="button" className="datepick-step" aria-label={t('Previous period')} disabled={!previous} onClick={() => go(previous)}>
        <ChevronLeft size={18} />
      </button>
      <button
        ref={trigger}
        type="button"
        className="datepick-label"
        aria-haspopup="dialog"
        aria-expanded={open}
        aria-label={`${t('Period')}: ${label.preset ? t(label.preset) : label.text}`}
        onClick={() => setOpen((was) => !was)}
      >
        <CalendarDays size={16} />
        <span>{label.preset ? t(label.preset) : label.text}</span>
      </button>
      <button type="button" className="datepick-step" aria-label={t('Next period')} disabled={!next} onClick={() => go(next)}>
        <ChevronRight size={18} />
      </button>
      {open ? (
        <RangePopup
          range={range}
          today={today}
          align={align}
          trigger={trigger}
          onClose={() => setOpen(false)}
          onPick={(r) => {
            setOpen(false);
            trigger.current?.focus();
            onChange(r.from, r.to);
          }}
        />
      ) : null}
    </div>
  );
}

function RangePopup({
  range,
  today,
  align,
  trigger,
  onClose,
  onPick,
}: {
  range: DateRange;
  today: string;
  align: 'left' | 'right';
  trigger: RefObject<HTMLButtonElement | null>;
  onClose: () => void;
  onPick: (range: DateRange) => void;
}) {
  const t = useT();
  const box = useRef<HTMLDivElement>(null);
  const [month, setMonth] = useState(firstOfMonth(range.to));
  const [start, setStart] = useState<string | null>(null);
  const [hover, setHover] = useState<string | null>(null);
  usePopup(box, trigger, true, onClose);

  const matching = matchingPreset(range, today);
  // While the second click is awaited, the range runs from the first click to the day pointed at.
  const shown = start ? orderedRange(start, hover ?? start) : range;
  const markOf = (date: string): DayMark =>
    date === shown.from || date === shown.to ? 'end' : date > shown.from && date < shown.to ? 'inside' : null;

  return (
    <div ref={box} className={`datepick-popup datepick-${align}`} role="dialog" aria-label={t('Choose a period')}>
      <div className="datepick-presets">
        {DATE_PRESETS.map((preset) => (
          <button
            key={preset.id}
            type="button"
            className={`datepick-preset${preset.id === matching?.id ? ' datepick-preset-on' : ''}`}
            aria-pressed={preset.id === matching?.id}
            onClick={() => onPick(preset.range(today))}
          >
            {t(preset.label)}
          </button>
        ))}
      </div>
      <div>
        <Calendar
          month={month}
          onMonth={setMonth}
          today={today}
          markOf={markOf}
          focusDate={range.to}
          onHover={setHover}
          onPick={(date) => {
            if (start === null) {
              setStart(date);
              return;
            }
            onPick(orderedRange(start, date));
          }}
        />
        <p className="datepick-hint" aria-live="polite">
          {start === null ? t('Click a start day, then an end day') : t('Now click the last day')}
        </p>
      </div>
    </div>
  );
}
