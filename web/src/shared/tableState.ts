import type { TableStatus } from './records';
// The state a dining table is shown in, on the floor and in the switch-table dialog.

export type TableState = 'printed' | 'kot' | 'running' | 'reserved' | 'blank';

export const tableStateLabels: Readonly<Record<TableState, string>> = {
  printed: 'Bill printed',
  kot: 'KOT pending',
  running: 'Running',
  reserved: 'Reserved',
  blank: 'Available',
};

/** Decided in this order: a printed bill, unsent lines (KOT system on), any other order, a booking, nothing. */
export function tableState(row: Pick<TableStatus, 'orderId' | 'status' | 'pendingKot' | 'reservation'>, kotOn: boolean): TableState {
  if (row.orderId != null) {
    if (row.status === 'printed') return 'printed';
    if (row.pendingKot && kotOn) return 'kot';
    return 'running';
  }
  return row.reservation ? 'reserved' : 'blank';
}
