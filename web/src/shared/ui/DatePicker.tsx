import { CalendarDays, ChevronLeft, ChevronRight } from 'lucide-react';
import { useRef, useState } from 'react';
import { addDays, dayLabel, firstOfMonth } from '../dateRange';
import { localDate } from '../dates';
import { useLanguage } from '../i18n/language';
import { Calendar, usePopup } from './Calendar';
import './datePickers.css';

/** One local date, with steps of a day and quick choices; the future only when allowed. */
export function DatePicker({
  value,
  onChange,
  allowFuture = false,
  align = 'left',
}: {
  value: string;
  onChange: (date: string) => void;
  allowFuture?: boolean;
  align?: 'left' | 'right';
}) {
  const { lang, t } = useLanguage();
  const [open, setOpen] = useState(false);
  const [month, setMonth] = useState(firstOfMonth(value));
  const trigger = useRef<HTMLButtonElement>(null);
  const box = useRef<HTMLDivElement>(null);
  const today = localDate();
  const label = dayLabel(value, today, lang);
  const text = label.word ? t(label.word) : label.text;
  const nextDay = addDays(value, 1);
  const close = () => setOpen(false);
  usePopup(box, trigger, open, close);

  const pick = (date: string) => {
    close();
    trigger.current?.focus();
    onChange(date);
  };
  const quick: Array<[string, string]> = allowFuture
    ? [
        ['Today', today],
        ['Tomorrow', addDays(today, 1)],
        ['Yesterday', addDays(today, -1)],
      ]
    : [
        ['Today', today],
        ['Yesterday', addDays(today, -1)],
        ['2 days ago', addDays(today, -2)],
      ];

  return (
    <div className="datepick">
      <button type="button" className="datepick-step" aria-label={t('Previous day')} onClick={() => onChange(addDays(value, -1))}>
        <ChevronLeft size={18} />
      </button>
      <button
        ref={trigger}
        type="button"
        className="datepick-label"
        aria-haspopup="dialog"
        aria-expanded={open}
        aria-label={`${t('Date')}: ${text}`}
        onClick={() => {
          setMonth(firstOfMonth(value));
          setOpen((was) => !was);
        }}
      >
        <CalendarDays size={16} />
        <span>{text}</span>
      </button>
      <button
        type="button"
        className="datepick-step"
        aria-label={t('Next day')}
        disabled={!allowFuture && nextDay > today}
        onClick={() => onChange(nextDay)}
      >
        <ChevronRight size={18} />
      </button>
      {open ? (
        <div ref={box} className={`datepick-popup datepick-single datepick-${align}`} role="dialog" aria-label={t('Choose a date')}>
          <div className="datepick-quick">
            {quick.map(([word, date]) => (
              <button key={word} type="button" className={`datepick-preset${date === value ? ' datepick-preset-on' : ''}`} onClick={() => pick(date)}>
                {t(word)}
              </button>
            ))}
          </div>
          <Calendar
            month={month}
            onMonth={setMonth}
            today={today}
            allowFuture={allowFuture}
            focusDate={value}
            markOf={(date) => (date === value ? 'end' : null)}
            onPick={pick}
          />
        </div>
      ) : null}
    </div>
  );
}
