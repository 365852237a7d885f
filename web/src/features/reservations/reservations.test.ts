import { afterAll, describe, expect, it } from 'vitest';
import { phoneTyped } from '../../shared/phone';
import type { Reservation } from '../../shared/records';
import {
  bookingsOn,
  dayButtons,
  newReservation,
  reservationToSave,
  tableOf,
  withDate,
  withTime,
} from './reservations';

// India is ahead of UTC: a day computed in UTC would be the wrong one for the
// first five and a half hours of every local day.
// Set before the tables of cases build their dates.
const zone = process.env.TZ;
process.env.TZ = 'Asia/Kolkata';
afterAll(() => {
  process.env.TZ = zone;
});

const booking = (id: number, reservedFor: string): Reservation => ({
  id,
  customerName: `G${id}`,
  phone: '',
  pax: 2,
  tableId: null,
  reservedFor,
  note: '',
  status: 'booked',
});

describe('reservation days', () => {
  // local time now → today, tomorrow, the day after
  it.each([
    ['just after local midnight', new Date(2026, 11, 15, 0, 30), ['2026-12-15', '2026-12-16', '2026-12-17']],
    ['late evening', new Date(2026, 11, 15, 23, 50), ['2026-12-15', '2026-12-16', '2026-12-17']],
    ['across the month and year', new Date(2026, 11, 30, 1, 0), ['2026-12-30', '2026-12-31', '2027-01-01']],
  ])('the day buttons %s', (_, now, want) => {
    expect(dayButtons(now, 'en').map((b) => b.date)).toEqual(want);
  });

  it('names the third day by its week-day and day of the month', () => {
    const [today, tomorrow, third] = dayButtons(new Date(2026, 11, 13, 9, 0), 'en');
    expect([today.label, tomorrow.label, third.label]).toEqual(['Today', 'Tomorrow', 'Tue 15']);
  });

  it("keeps a day's bookings by time, whatever the order they come in", () => {
    const rows = [booking(1, '2026-12-15 21:00'), booking(2, '2026-12-16 00:15'), booking(3, '2026-12-15 08:30'), booking(4, '2026-12-14 23:45')];
    expect(bookingsOn(rows, '2026-12-15').map((r) => r.id)).toEqual([3, 1]);
  });
});

describe('a reservation', () => {
  it('starts on the selected day at eight in the evening for two, with no table', () => {
    expect(newReservation('2026-12-17')).toEqual({
      id: null,
      customerName: '',
      phone: '',
      pax: 2,
      tableId: null,
      reservedFor: '2026-12-17 20:00',
      note: '',
      status: 'booked',
    });
    expect(reservationToSave(newReservation('2026-12-17'))).not.toHaveProperty('id');
  });

  it('changes its date and time apart, and keeps only digits and + of a phone', () => {
    expect(withDate('2026-12-15 19:30', '2026-12-20')).toBe('2026-12-20 19:30');
    expect(withTime('2026-12-15 19:30', '21:05')).toBe('2026-12-15 21:05');
    expect(withDate('2026-12-15 19:30', '')).toBe('2026-12-15 19:30');
    expect(phoneTyped('+91 98-220 abc 12345')).toBe('+919822012345');
  });

  it('has no table when none is set or the table was deleted', () => {
    const tables = [{ id: 4, areaId: 1, name: 'T4', seats: 4, sort: 0 }];
    expect(tableOf({ tableId: 4 }, tables)?.name).toBe('T4');
    expect(tableOf({ tableId: 9 }, tables)).toBeNull();
    expect(tableOf({ tableId: null }, tables)).toBeNull();
  });
});
