import { AlertTriangle, Printer } from 'lucide-react';
import { useReducer, useState } from 'react';
import { api } from '../../shared/api';
import { formatDateTime, localDate } from '../../shared/dates';
import { errorKind, errorText } from '../../shared/errors';
import { useLanguage } from '../../shared/i18n/language';
import { formatMoney, toPaise } from '../../shared/money';
import { listOf } from '../../shared/newest';
import { payModeLabels } from '../../shared/orders';
import { dayCloseLines } from '../../shared/print/layouts';
import { printLines } from '../../shared/printing';
import { useSession } from '../../shared/session';
import { useSettings } from '../../shared/settings';
import { useAction } from '../../shared/ui/action';
import { Button, Card, Field, ListTable, PageTitle, StatCard, TextInput, useProblem } from '../../shared/ui/controls';
import { Loaded } from '../../shared/ui/Loaded';
import { useToast } from '../../shared/ui/toast';
import { useLoad } from '../../shared/useLoad';
import { CashMovesPanel } from './CashMovesPanel';
import {
  balanceOf,
  cameInSince,
  closedDay,
  countReducer,
  dayFigures,
  kNoCount,
  kNotes,
  modeText,
  notesTotal,
  reconcile,
  type ReadDay,
} from './dayClose';
import type { DayClose, DaySummary } from '../../shared/records';
import './dayclose.css';

interface Day {
  summary: DaySummary;
  closes: DayClose[];
}

/** Rupees in a field: paise 123450 → "1234.5". */
const fieldRupees = (paise: number) => String(paise / 100);

/** The drawer counted against the day's cash, the close stored and printed. */
export function DayCloseScreen() {
  const { t, lang } = useLanguage();
  const run = useAction();
  const toast = useToast();
  const { user } = useSession();
  const { settings } = useSettings();
  const today = localDate();
  const [date, setDate] = useState(today);
  // What the cashier typed as the opening cash, for the day it was typed on.
  const [typedOpening, setTypedOpening] = useState<{ date: string; text: string } | null>(null);
  const [note, setNote] = useState('');
  const [count, dispatch] = useReducer(countReducer, kNoCount);
  const [busy, setBusy] = useState(false);
  // The day as it was read when a close was refused because it had changed
  // meanwhile: the screen says what came in since, until the day is closed.
  const [readBefore, setReadBefore] = useState<ReadDay | null>(null);
  const loaded = useLoad(date, async (): Promise<Day> => {
    const [summary, closes] = await Promise.all([api.daySummary(date), api.listDayCloses()]);
    return { summary, closes: listOf(closes) };
  });
  const load = loaded.reload;
  const day = loaded.data;

  const summary = day?.summary ?? null;
  const closed = summary?.closed ?? null;
  // A closed day shows the opening cash it was closed with; an open one starts at the last count.
  const opening =
    !closed && typedOpening?.date === date
      ? typedOpening.text
      : summary
        ? fieldRupees(closed ? closed.openingCash : summary.lastCounted)
        : '';
  const setOpening = (text: string) => setTypedOpening({ date, text });
  const openingPaise = toPaise(opening);
  const shown = summary ? reconcile(summary, openingPaise, count) : null;
  const balance = balanceOf(shown?.difference ?? 0);
  const cameIn = summary && readBefore?.date === date ? cameInSince(readBefore, summary) : null;
  const { note: closeHeld, action: closeAction } = useProblem(
    shown?.stored ? t('Count the drawer to close the day again.') : null,
    'dc-held',
  );

  const closeDay = async () => {
    if (!summary || !shown || shown.stored || busy) return;
    const { expected, counted } = shown;
    setBusy(true);
    try {
      const userId = user?.id ?? null;
      try {
        await api.closeDay(date, openingPaise, expected, counted, summary.totalSales, note, userId, dayFigures(summary));
      } catch (error) {
        if (errorKind(error) !== 'conflict') {
          toast(errorText(error), 'error');
          return;
        }
        // A bill, a due, an expense or a cash move came in while the drawer
        // was counted, and the close would have left it out: the figures are
        // read again, the count kept for the cashier to check against them.
        await load();
        setReadBefore({ date, bills: summary.bills, totalSales: summary.totalSales });
        return;
      }
      setReadBefore(null);
      dispatch({ kind: 'clear' });
      setNote('');
      // The close is stored with its audit entry: whatever fails next, the screen reads the day
      // again and shows it closed with its reprint, so a failed print is
      // reprinted, never closed a second time.
      try {
        await printLines(dayCloseLines(summary, openingPaise, expected, counted, user?.name ?? '', settings), settings);
        toast(t('Day closed'), 'ok');
      } catch (error) {
        toast(errorText(error), 'error');
      }
      await load();
    } finally {
      setBusy(false);
    }
  };

  const reprint = async () => {
    if (!summary || !closed) return;
    await run(() =>
      printLines(
        dayCloseLines(closedDay(closed), closed.openingCash, closed.expectedCash, closed.countedCash, closed.userName ?? '', settings),
        settings,
      ),
    );
  };

  return (
    <div className="dc">
      <PageTitle title={t('Day Close')}>
        {closed ? (
          <span className="dc-chip">
            {t('Closed by {name} at {time}', { name: closed.userName || '—', time: formatDateTime(closed.closedAt, lang) })}
          </span>
        ) : null}
        <TextInput
          type="date"
          aria-label={t('Business date')}
          value={date}
          max={today}
          onChange={(e) => {
            const picked = e.target.value;
            // Local dates compare as text; a day to come cannot be closed.
            if (!picked) return;
            setDate(picked > today ? today : picked);
            // A count belongs to the drawer of the day it was counted for.
            dispatch({ kind: 'clear' });
            setNote('');
          }}
        />
      </PageTitle>
      {summary && date === today && summary.openOrders > 0 ? (
        <div className="dc-warning" role="status">
          <AlertTriangle size={18} aria-hidden />
          {t('{n} {n|order is|orders are} still open. Settle or cancel {n|it|them} before closing the day.', { n: summary.openOrders })}
        </div>
      ) : null}
      {closed && summary?.afterClose && summary.afterClose.bills > 0 ? (
        <div className="dc-warning" role="status">
          <AlertTriangle size={18} aria-hidden />
          {t('{n} more {n|bill was|bills were} settled after this close: {amount}.', {
            n: summary.afterClose.bills,
            amount: formatMoney(summary.afterClose.totalSales),
          })}
        </div>
      ) : null}
      <Loaded load={loaded}>{() => null}</Loaded>
      {summary && shown ? (
        <>
          <div className="dc-cards">
            <StatCard
              highlight
              label={t('Total sales')}
              value={formatMoney(summary.totalSales)}
              sub={t('{n} {n|bill|bills} settled', { n: summary.bills })}
            />
            <StatCard label={t('Cash sales')} value={formatMoney(summary.cashSales)} />
            <StatCard label={t('Dues received (cash)')} value={formatMoney(summary.cashDueReceived)} />
            <StatCard label={t('Cash expenses')} value={formatMoney(summary.cashExpenses)} />
          </div>
          <div className="dc-columns">
            <div className="dc-column">
              <Card className="dc-section" role="region" aria-labelledby="dc-modes-title">
                <h2 id="dc-modes-title">{t('Sales by payment mode')}</h2>
                {summary.byMode.length === 0 ? (
                  <p className="dc-muted">{t('No settled bills.')}</p>
                ) : (
                  <dl className="dc-rows">
                    {summary.byMode.map((row) => (
                      <div key={row.mode} className="dc-row">
                        <dt>
                          {t(modeText(row.mode, payModeLabels))} ({row.bills})
                        </dt>
                        <dd>{formatMoney(row.amount)}</dd>
                      </div>
                    ))}
                  </dl>
                )}
              </Card>
              <Card className="dc-section" role="region" aria-labelledby="dc-count-title">
                <h2 id="dc-count-title">{t('Count the cash drawer')}</h2>
                <div className="dc-notes">
                  {kNotes.map((value) => (
                    <label key={value} className="dc-note">
                      <span>₹{value} ×</span>
                      <TextInput
                        type="number"
                        inputMode="numeric"
                        min={0}
                        step={1}
                        aria-label={t('Notes of ₹{value}', { value })}
                        value={count.notes[value] ?? ''}
                        onChange={(e) => dispatch({ kind: 'note', note: value, value: e.target.value })}
                      />
                    </label>
                  ))}
                </div>
                <Field label={t('Or enter the total counted (₹)')}>
                  <TextInput
                    type="number"
                    inputMode="decimal"
                    min={0}
                    step="0.01"
                    value={count.typed}
                    placeholder={fieldRupees(notesTotal(count.notes))}
                    onChange={(e) => dispatch({ kind: 'typed', value: e.target.value })}
                  />
                </Field>
              </Card>
            </div>
            <Card className="dc-section dc-column" role="region" aria-labelledby="dc-recon-title">
              <h2 id="dc-recon-title">{t('Reconciliation')}</h2>
              <Field label={t('Opening cash (₹)')}>
                <TextInput type="number" inputMode="decimal" min={0} step="0.01" value={opening} onChange={(e) => setOpening(e.target.value)} />
              </Field>
              <dl className="dc-rows">
                {shown.lines ? (
                  <>
                    <ReconRow label={t('+ Cash sales')} paise={shown.lines.cashSales} />
                    <ReconRow label={t('+ Dues received in cash')} paise={shown.lines.cashDueReceived} />
                    <ReconRow label={t('+ Pay in')} paise={shown.lines.cashIn} />
                    <ReconRow label={t('− Cash expenses')} paise={shown.lines.cashExpenses} />
                    <ReconRow label={t('− Pay out')} paise={shown.lines.cashOut} />
                  </>
                ) : null}
                <ReconRow label={t('Expected in drawer')} paise={shown.expected} strong />
                <ReconRow label={t('Counted')} paise={shown.counted} strong />
                <div className={`dc-row dc-balance dc-${balance}`}>
                  <dt>{balance === 'matches' ? t('Matches') : balance === 'excess' ? t('Excess') : t('Short')}</dt>
                  <dd>{balance === 'matches' ? '' : formatMoney(Math.abs(shown.difference))}</dd>
                </div>
              </dl>
              <Field label={t('Note')}>
                <TextInput value={note} placeholder={t('Reason for difference, if any')} onChange={(e) => setNote(e.target.value)} />
              </Field>
              {/* Beside the button just pressed, where the cashier looks. */}
              {cameIn ? (
                <div className="dc-warning" role="alert">
                  <AlertTriangle size={18} aria-hidden />
                  {cameIn.bills > 0
                    ? t(
                        '{n} more {n|bill was|bills were} settled while the drawer was counted: {amount}. The figures are read again: check the count and close the day again.',
                        { n: cameIn.bills, amount: formatMoney(cameIn.totalSales) },
                      )
                    : t("The day's figures changed while the drawer was counted. They are read again: check the count and close the day again.")}
                </div>
              ) : null}
              {closeHeld}
              <div className="dc-actions">
                <Button variant={closed ? 'secondary' : 'primary'} onClick={closeDay} {...closeAction({ disabled: busy })}>
                  <Printer size={16} aria-hidden />
                  {t('Close day & print')}
                </Button>
                {closed ? (
                  <Button variant="primary" onClick={reprint}>
                    {t('Reprint last close')}
                  </Button>
                ) : null}
              </div>
            </Card>
          </div>
          <CashMovesPanel date={date} onChange={load} />
          <Card className="dc-section" role="region" aria-labelledby="dc-closes-title">
            <h2 id="dc-closes-title">{t('Previous closes')}</h2>
            <ListTable
              head={[
                t('Date'),
                t('Closed by'),
                t('Closed at'),
                { label: t('Sales'), right: true },
                { label: t('Expected'), right: true },
                { label: t('Counted'), right: true },
                { label: t('Difference'), right: true },
                t('Note'),
              ]}
              rows={(day?.closes ?? []).map((row) => ({
                key: row.id,
                cells: [
                  row.businessDate,
                  row.userName || '—',
                  formatDateTime(row.closedAt, lang),
                  formatMoney(row.totalSales),
                  formatMoney(row.expectedCash),
                  formatMoney(row.countedCash),
                  <b className={row.difference < 0 ? 'dc-negative' : undefined}>{formatMoney(row.difference)}</b>,
                  row.note || '—',
                ],
              }))}
            />
          </Card>
        </>
      ) : null}
    </div>
  );
}

function ReconRow({ label, paise, strong }: { label: string; paise: number; strong?: boolean }) {
  return (
    <div className={strong ? 'dc-row dc-strong' : 'dc-row'}>
      <dt>{label}</dt>
      <dd>{formatMoney(paise)}</dd>
    </div>
  );
}
