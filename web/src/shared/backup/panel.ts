// What the cloud-backup panel shows, as one reducer: the settings it read, the
// list, the one action that may run (an upload or one date's restore), the row
// waiting for a yes, and the last failure.
import type { CloudBackupEntry } from './cloud';
import type { Settings } from '../records';

export type Busy = null | { kind: 'upload' } | { kind: 'restore'; date: string };

export interface PanelState {
  /** Null until the settings were read: the panel shows nothing before that. */
  settings: Settings | null;
  list: CloudBackupEntry[];
  busy: Busy;
  /** The date whose "Restore" waits for its confirmation. */
  selected: string | null;
  error: string;
}

export type PanelEvent =
  | { type: 'opened' }
  | { type: 'settings'; settings: Settings }
  | { type: 'listed'; list: CloudBackupEntry[] }
  | { type: 'select'; date: string | null }
  | { type: 'start'; busy: NonNullable<Busy> }
  | { type: 'failed'; error: string }
  | { type: 'done' };

export const initialPanel: PanelState = { settings: null, list: [], busy: null, selected: null, error: '' };

export function panelReducer(state: PanelState, event: PanelEvent): PanelState {
  switch (event.type) {
    case 'opened':
      return { ...state, error: '' };
    case 'settings':
      return { ...state, settings: event.settings, list: [] };
    case 'listed':
      return { ...state, list: event.list };
    case 'select':
      return state.busy ? state : { ...state, selected: event.date };
    case 'start':
      // One action at a time; starting one drops the question and the old failure.
      return state.busy ? state : { ...state, busy: event.busy, selected: null, error: '' };
    case 'failed':
      return { ...state, busy: null, error: event.error };
    case 'done':
      return { ...state, busy: null };
  }
}
