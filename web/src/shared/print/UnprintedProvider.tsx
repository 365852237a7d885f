import { createContext, useCallback, useContext, useMemo, useReducer, useRef, type ReactNode } from 'react';
import { api } from '../api';
import { errorText } from '../errors';
import { loadPrinters } from '../eventHub';
import { useT } from '../i18n/language';
import { printKotParts, printLines } from '../printing';
import { useSettings } from '../settings';
import { useToast } from '../ui/toast';
import { useLatest } from '../useLatest';
import { billLines } from './layouts';
import { emptyUnprinted, printAgain, unprintedReducer, type UnprintedJob, type UnprintedList } from './unprinted';

export interface Unprinted {
  list: UnprintedList;
  /** A print that failed: it stays in view until printed or dismissed. */
  keep: (job: UnprintedJob) => void;
  /** Printed another way (Print Bill again, a reprint from Orders): its entry leaves. */
  printed: (key: string) => void;
  /** Prints the entry once more; it leaves when the printer took it, else it says why it stayed. */
  print: (key: string) => Promise<void>;
  dismiss: (key: string) => void;
  dismissOverflow: () => void;
}

const UnprintedContext = createContext<Unprinted | null>(null);

/**
 * The one list of prints that failed. It lives beside the settings, outside
 * the session: a phone's KOT that fails while the counter sits on the PIN
 * screen is waiting in the header after the login. Nothing stores whether a
 * KOT or bill reached paper, so the list is the page's and ends with it.
 */
export function UnprintedProvider({ children }: { children: ReactNode }) {
  const [list, dispatch] = useReducer(unprintedReducer, emptyUnprinted);
  const { settings } = useSettings();
  const t = useT();
  const toast = useToast();
  // A press prints with the settings as they are then, and finds its entry as it is then.
  const latest = useLatest({ list, settings, t, toast });
  // Two presses before the list shows the first one print it once.
  const inFlight = useRef(new Set<string>());

  const keep = useCallback((job: UnprintedJob) => dispatch({ type: 'kept', job }), []);
  const printed = useCallback((key: string) => dispatch({ type: 'left', key }), []);
  const dismiss = printed;
  const dismissOverflow = useCallback(() => dispatch({ type: 'overflowSeen' }), []);

  const print = useCallback(
    async (key: string) => {
      const entry = latest.current.list.entries.find((candidate) => candidate.key === key);
      if (!entry || inFlight.current.has(key)) return;
      inFlight.current.add(key);
      dispatch({ type: 'printing', key });
      try {
        const outcome = await printAgain(entry.job, {
          settings: latest.current.settings,
          // An unreadable station list prints everything on the bill printer.
          stations: async () => (await loadPrinters()) ?? [],
          getOrder: (id) => api.getOrder(id),
          printKot: printKotParts,
          printBill: (order, current) => printLines(billLines(order, current), current),
        });
        if (outcome.printed) {
          dispatch({ type: 'left', key });
          if (outcome.failedStations.length) {
            const { t: tt, toast: show } = latest.current;
            show(tt('{name} printer not reachable — KOT printed on the bill printer', { name: outcome.failedStations.join(', ') }), 'error');
          }
        } else {
          dispatch({ type: 'failed', key, job: outcome.job, reason: outcome.reason });
        }
      } catch (error) {
        // Anything else that stopped it keeps the entry, with what was said.
        dispatch({ type: 'failed', key, job: entry.job, reason: { kind: 'said', text: errorText(error) } });
      } finally {
        inFlight.current.delete(key);
      }
    },
    [latest],
  );

  const value = useMemo(() => ({ list, keep, printed, print, dismiss, dismissOverflow }), [list, keep, printed, print, dismiss, dismissOverflow]);
  return <UnprintedContext.Provider value={value}>{children}</UnprintedContext.Provider>;
}

export function useUnprinted(): Unprinted {
  const value = useContext(UnprintedContext);
  if (!value) throw new Error('useUnprinted outside UnprintedProvider');
  return value;
}
