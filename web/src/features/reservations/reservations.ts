// The reservations screen's rules: which local day a booking belongs to, the
// day buttons, a new booking's defaults, and what a card says.
import { addDays, dateOf } from '../../shared/dateRange';
import { localDate } from '../../shared/dates';
import { localeOf, type Lang } from '../../shared/i18n/translate';
import type { DiningTable, Reservation, ReservationStatus } from '../../shared/records';

export interface DayButton {
  date: string;
  /** "Today" and "Tomorrow" are translated; the third is already in the language. */
  label: string;
  translated: boolean;
}

/** Today, tomorrow, and the day after named by its short week-day and day of the month. */
export function dayButtons(now: Date, lang: Lang): DayButton[] {
  const today = localDate(now);
  const third = dateOf(addDays(today, 2));
  const weekday = third.toLocaleDateString(localeOf(lang), { weekday: 'short' });
  return [
    { date: today, label: 'Today', translated: false },
    { date: addDays(today, 1), label: 'Tomorrow', translated: false },
    { date: addDays(today, 2), label: `${weekday} ${third.getDate()}`, translated: true },
  ];
}

/** The booking's local day: the date part of "YYYY-MM-DD HH:MM". */
export function dayOf(reservedFor: string): string {
  return reservedFor.slice(0, 10);
}

/** The "HH:MM" part. */
export function timeOf(reservedFor: string): string {
  return reservedFor.slice(11, 16);
}

/** The bookings of one local day, by time. */
export function bookingsOn(rows: readonly Reservation[], day: string): Reservation[] {
  return rows.filter((row) => dayOf(row.reservedFor) === day).sort((a, b) => a.reservedFor.localeCompare(b.reservedFor) || a.id - b.id);
}

export type ReservationDraft = Omit<Reservation, 'id'> & { id: number | null };

export function newReservation(day: string): ReservationDraft {
  return { id: null, customerName: '', phone: '', pax: 2, tableId: null, reservedFor: `${day} 20:00`, note: '', status: 'booked' };
}

export function withDate(reservedFor: string, date: string): string {
  return date ? `${date} ${timeOf(reservedFor) || '20:00'}` : reservedFor;
}

export function withTime(reservedFor: string, time: string): string {
  return time ? `${dayOf(reservedFor)} ${time.slice(0, 5)}` : reservedFor;
}

export function canSaveReservation(draft: ReservationDraft): boolean {
  return draft.customerName.trim() !== '' && Number.isInteger(draft.pax) && draft.pax >= 1 && /^\d{4}-\d{2}-\d{2} \d{2}:\d{2}$/.test(draft.reservedFor);
}

/** The whole reservation as the program stores it; a new one goes without an id. */
export function reservationToSave(draft: ReservationDraft): Partial<Reservation> {
  const { id, ...rest } = draft;
  return id === null ? rest : { id, ...rest };
}

export const statusLabels: Readonly<Record<ReservationStatus, string>> = {
  booked: 'Booked',
  seated: 'Seated',
  cancelled: 'Cancelled',
  no_show: 'No-show',
};

/** The reserved table, or null when none is set or it no longer exists. */
export function tableOf(row: Pick<Reservation, 'tableId'>, tables: readonly DiningTable[]): DiningTable | null {
  return row.tableId === null ? null : (tables.find((table) => table.id === row.tableId) ?? null);
}
