// What the Tables screen works out from the three lists it loads, kept apart
// from React so that every rule can be checked with plain data.
import { minutesSince } from '../../shared/dates';
import { fillPlaceholders, type Values } from '../../shared/i18n/translate';
import { tableState, tableStateLabels, type TableState } from '../../shared/tableState';
import type { Area, OrderSummary, TableStatus } from '../../shared/records';

export type Translate = (text: string, values?: Values) => string;

const english: Translate = (text, values) => fillPlaceholders(text, values);

export const kLoadEveryMs = 15_000;
export const kRedrawEveryMs = 30_000;

/** "45m" under an hour, else "1h 05m": a glance must tell 1h 5m from 1h 50m. */
export function elapsedText(minutes: number, t: Translate = english): string {
  const whole = Math.max(0, Math.floor(minutes));
  if (whole < 60) return t('{n}m', { n: whole });
  return t('{h}h {m}m', { h: Math.floor(whole / 60), m: String(whole % 60).padStart(2, '0') });
}

export interface LegendEntry {
  state: TableState;
  label: string;
  count: number;
}

/**
 * Every state with its number of tables. "Reserved" only appears on a day with
 * a booking, "KOT pending" only while the KOT system is on: neither can be
 * anything but 0 otherwise, and an always-empty entry is noise at rush hour.
 */
export function legend(rows: readonly TableStatus[], kotOn: boolean): LegendEntry[] {
  const counts: Record<TableState, number> = { blank: 0, reserved: 0, running: 0, kot: 0, printed: 0 };
  for (const row of rows) counts[tableState(row, kotOn)]++;
  const order: TableState[] = ['blank'];
  if (counts.reserved > 0) order.push('reserved');
  order.push('running');
  if (kotOn) order.push('kot');
  order.push('printed');
  return order.map((state) => ({ state, label: tableStateLabels[state], count: counts[state] }));
}

/** Tables with an open order. */
export function occupiedCount(rows: readonly TableStatus[]): number {
  return rows.filter((row) => row.orderId != null).length;
}

export const kAllAreas = 'all';

export interface AreaSection {
  area: Pick<Area, 'id' | 'name'>;
  tables: TableStatus[];
}

/**
 * The sections to draw: every area for "All", else the chosen one. A chosen
 * area that has since been deleted falls back to all of them rather than
 * leaving the cashier in front of an empty screen.
 */
export function areaSections(areas: readonly Pick<Area, 'id' | 'name'>[], rows: readonly TableStatus[], chosen: string): AreaSection[] {
  const shown = areas.filter((area) => chosen === kAllAreas || String(area.id) === chosen);
  const list = shown.length > 0 ? shown : areas;
  return list.map((area) => ({ area, tables: rows.filter((row) => row.areaId === area.id) }));
}

/** The tab actually shown as chosen (see `areaSections`). */
export function chosenArea(areas: readonly Pick<Area, 'id'>[], chosen: string): string {
  return chosen !== kAllAreas && areas.some((area) => String(area.id) === chosen) ? chosen : kAllAreas;
}

/** What one table tile shows, apart from its wording. */
export interface TileFacts {
  state: TableState;
  hasOrder: boolean;
  /** More than one open order (after a split). */
  bills: number | null;
  /** Minutes since the first open order began, or null to show the seats instead. */
  minutes: number | null;
  total: number | null;
  reservation: string | null;
}

export function tileFacts(row: TableStatus, kotOn: boolean, now: number): TileFacts {
  const state = tableState(row, kotOn);
  const hasOrder = row.orderId != null;
  return {
    state,
    hasOrder,
    bills: hasOrder && row.orderCount > 1 ? row.orderCount : null,
    minutes: hasOrder && row.startedAt ? minutesSince(row.startedAt, now) : null,
    total: hasOrder ? row.total : null,
    reservation: state === 'reserved' ? row.reservation : null,
  };
}

/** Who the pick-up or delivery order is for: name, else phone, else a walk-in. */
export function customerText(order: Pick<OrderSummary, 'customerName' | 'customerPhone'>, t: Translate = english): string {
  const name = (order.customerName ?? '').trim();
  if (name) return name;
  const phone = (order.customerPhone ?? '').trim();
  return phone || t('Walk-in');
}

