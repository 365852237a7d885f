// "Continue": the writes of the step on screen, in order. The first failure
// stops the step; what was written before it stays written.
import { errorText } from '../../shared/errors';
import { gstinProblem } from '../../shared/gst';
import type { Settings, TablesArea, User } from '../../shared/records';
import {
  detailsWrites,
  isPin,
  move,
  paymentsWrites,
  printerWrites,
  stepProblem,
  tablesArgs,
  staffRows,
  type StepId,
  type WizardState,
} from './wizard';

/** The program's commands the steps use. */
export interface StepCalls {
  saveSettings: (settings: Record<string, string>) => Promise<unknown>;
  saveUser: (user: Partial<User>, pin: string | null, editorId: number | null) => Promise<unknown>;
  listUsers: () => Promise<User[]>;
  listItems: () => Promise<readonly unknown[]>;
  clearMenu: () => Promise<unknown>;
  setupTables: (areas: TablesArea[]) => Promise<number>;
}

export interface Message {
  text: string;
  values?: Record<string, string | number>;
}

export interface Outcome {
  state: WizardState;
  /** An English text and its values for a toast, or null. */
  toast: Message | null;
  /** What stopped the step (an English text, or a command's own sentence), or null. */
  error: Message | null;
  /** Set when the step would remove dishes: how many, to be agreed to before it does. */
  ask?: { removes: number };
}

/**
 * The owner, then each new staff row in order. The state answered records
 * what was saved even when a later write fails, so no row is sent twice.
 */
async function ownerStep(state: WizardState, settings: Settings, calls: StepCalls): Promise<Outcome> {
  let next = state;
  const fail = (text: string, values?: Message['values']): Outcome => ({ state: next, toast: null, error: { text, values } });
  try {
    if (state.owner) {
      const pin = state.pin === '' ? null : state.pin;
      await calls.saveUser({ ...state.owner, name: state.ownerName.trim() }, pin, state.owner.id);
      if (pin !== null) next = { ...next, pin: '', pin2: '', pinChosen: true };
    }
    const editor = state.owner ? state.owner.id : null;
    for (let i = 0; i < next.staff.length; i++) {
      const row = next.staff[i];
      if (row.saved || !row.name.trim()) continue;
      if (!isPin(row.pin)) return fail('PIN for {name} must be 4 to 6 digits.', { name: row.name.trim() });
      await calls.saveUser({ name: row.name.trim(), role: row.role, active: true }, row.pin, editor);
      next = { ...next, staff: next.staff.map((r, j) => (j === i ? { ...r, saved: true, pin: '' } : r)) };
    }
    const users = await calls.listUsers();
    next = { ...next, staff: staffRows(users) };
    // Also on a retry after a staff row stopped the step: the owner's PIN went
    // in then, its fields are empty now, and the PIN screen must stop hinting
    // at the default PIN.
    if (next.pinChosen && (state.pin !== '' || settings.pin_hint !== '0')) await calls.saveSettings({ pin_hint: '0' });
  } catch (error) {
    return fail(errorText(error));
  }
  return { state: next, toast: null, error: null };
}

/**
 * Runs the step's writes and answers the state to show next: one step on
 * when all went well, else the same step with the error. Dishes are removed
 * only when `agreedRemoval` is the number the menu holds at that moment;
 * otherwise the step stays and asks, naming that number.
 */
export async function continueStep(
  step: StepId,
  state: WizardState,
  settings: Settings,
  calls: StepCalls,
  agreedRemoval: number | null = null,
): Promise<Outcome> {
  const problem = stepProblem(step, state, settings);
  if (problem) return { state, toast: null, error: { text: problem } };
  // The GSTIN field shows only with GST on; a mistyped one would go out on every bill.
  const wrongGstin = step === 'details' && state.details.gst_enabled !== '0' ? gstinProblem(state.details.gstin) : null;
  if (wrongGstin) return { state, toast: null, error: wrongGstin };
  let next = state;
  let toast: Outcome['toast'] = null;
  try {
    if (step === 'details') {
      const writes = detailsWrites(state, settings);
      await calls.saveSettings(writes.details);
      if (writes.switches) await calls.saveSettings(writes.switches);
      if (writes.clearTables) await calls.setupTables([]);
    } else if (step === 'owner') {
      const outcome = await ownerStep(state, settings, calls);
      if (outcome.error !== null) return outcome;
      next = outcome.state;
    } else if (step === 'menu') {
      if (state.menuChoice === 'empty') {
        // Counted now, not when the step opened: the question names what would go.
        const removes = (await calls.listItems()).length;
        next = { ...next, itemCount: removes };
        if (removes > 0 && agreedRemoval !== removes) return { state: next, toast: null, error: null, ask: { removes } };
        await calls.clearMenu();
        // The summary names the menu as it now is.
        next = { ...next, itemCount: 0 };
      }
    } else if (step === 'tables') {
      if (state.replaceTables) {
        const made = await calls.setupTables(tablesArgs(state.areas));
        toast = { text: '{n} {n|table|tables} created', values: { n: made } };
      }
    } else if (step === 'printer') {
      await calls.saveSettings(printerWrites(state.printer));
    } else if (step === 'payments') {
      await calls.saveSettings(paymentsWrites(state, settings));
    }
  } catch (error) {
    return { state: next, toast: null, error: { text: errorText(error) } };
  }
  return { state: move(next, 1), toast, error: null };
}
