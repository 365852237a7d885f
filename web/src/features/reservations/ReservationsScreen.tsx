import { Plus, X } from 'lucide-react';
import { useState } from 'react';
import { api } from '../../shared/api';
import { localDate } from '../../shared/dates';
import { DatePicker } from '../../shared/ui/DatePicker';
import { useLanguage } from '../../shared/i18n/language';
import { useNavigation } from '../../shared/navigation';
import { listOf } from '../../shared/newest';
import type { DiningTable, Reservation, ReservationStatus } from '../../shared/records';
import { useAction } from '../../shared/ui/action';
import { Button, Card, Empty, PageTitle } from '../../shared/ui/controls';
import { Loaded } from '../../shared/ui/Loaded';
import { useLoad } from '../../shared/useLoad';
import { ReservationDialog } from './ReservationDialog';
import { bookingsOn, dayButtons, statusLabels, tableOf, timeOf } from './reservations';
import './reservations.css';

interface Day {
  rows: Reservation[];
  tables: DiningTable[];
}

type Editing = { reservation?: Reservation };

/** The day's bookings by time; a booking becomes a running table when the guests come. */
export function ReservationsScreen() {
  const { t, lang } = useLanguage();
  const run = useAction();
  const { navigate } = useNavigation();
  const [day, setDay] = useState(() => localDate());
  const [editing, setEditing] = useState<Editing | null>(null);
  const loaded = useLoad(day, async (): Promise<Day> => {
    const [rows, tables] = await Promise.all([api.crudList('reservations', day, day), api.listTables()]);
    return { rows: bookingsOn(listOf(rows), day), tables: listOf(tables) };
  });
  const shown = loaded.data;
  const load = loaded.reload;

  const setStatus = async (row: Reservation, status: ReservationStatus) => {
    const done = await run(async () => {
      await api.crudSave('reservations', { id: row.id, status });
      return true;
    });
    await load();
    return done === true;
  };

  const seat = async (row: Reservation) => {
    if (!(await setStatus(row, 'seated'))) return;
    const table = tableOf(row, shown?.tables ?? []);
    if (table) navigate({ page: 'billing', orderType: 'dine_in', tableId: table.id, tableName: table.name });
  };

  // A booking saved for another day takes the screen to that day.
  const savedOn = async (savedDay: string) => {
    if (savedDay === day) await load();
    else setDay(savedDay);
  };

  const rows = shown?.rows ?? [];
  const tables = shown?.tables ?? [];

  return (
    <div className="reservations">
      <PageTitle title={t('Reservations')}>
        <div className="reservations-days" role="group" aria-label={t('Day')}>
          {dayButtons(new Date(), lang).map((button) => (
            <Button
              key={button.date}
              variant={button.date === day ? 'dark' : 'secondary'}
              aria-pressed={button.date === day}
              onClick={() => setDay(button.date)}
            >
              {button.translated ? button.label : t(button.label)}
            </Button>
          ))}
        </div>
        <DatePicker value={day} onChange={setDay} allowFuture align="right" />
        <Button variant="primary" data-new="" title="Alt+N" aria-keyshortcuts="Alt+N" onClick={() => setEditing({})}>
          <Plus size={16} aria-hidden />
          {t('New reservation')}
        </Button>
      </PageTitle>
      <Loaded load={loaded}>{() => (rows.length === 0 ? <Empty text={t('No reservations for this day')} /> : null)}</Loaded>
      <div className="reservations-list">
        {rows.map((row) => {
          const table = tableOf(row, tables);
          const headingId = `reservation-${row.id}`;
          return (
            <Card key={row.id} className="reservations-card" role="region" aria-labelledby={headingId}>
              <div className="reservations-time">{timeOf(row.reservedFor)}</div>
              <div className="reservations-body">
                <div className="reservations-head">
                  <h2 id={headingId} className="reservations-name">
                    <button type="button" className="name-button" onClick={() => setEditing({ reservation: row })}>
                      {row.customerName}
                    </button>
                  </h2>
                  <span className={`reservations-badge reservations-badge-${row.status}`}>{t(statusLabels[row.status] ?? row.status)}</span>
                </div>
                <div className="reservations-facts">
                  <span>{t('{n} {n|guest|guests}', { n: row.pax })}</span>
                  {row.phone ? <span>{row.phone}</span> : null}
                  <span>{table ? table.name : t('No table')}</span>
                </div>
                {row.note ? <div className="reservations-note">{row.note}</div> : null}
              </div>
              {row.status === 'booked' ? (
                <div className="reservations-actions">
                  <Button variant="success" onClick={() => seat(row)}>
                    {t('Seat now')}
                  </Button>
                  <Button onClick={() => setStatus(row, 'no_show')}>{t('No-show')}</Button>
                  <Button
                    variant="ghost"
                    className="reservations-icon"
                    aria-label={t('Cancel reservation')}
                    title={t('Cancel reservation')}
                    onClick={() => setStatus(row, 'cancelled')}
                  >
                    <X size={18} aria-hidden />
                  </Button>
                </div>
              ) : null}
            </Card>
          );
        })}
      </div>
      {editing ? (
        <ReservationDialog
          reservation={editing.reservation}
          day={day}
          tables={tables}
          onSaved={savedOn}
          onDeleted={load}
          onClose={() => setEditing(null)}
        />
      ) : null}
    </div>
  );
}
