import { createContext, useCallback, useContext, useEffect, useMemo, useReducer, useRef, type ReactNode } from 'react';
import { api } from '../api';
import { listen } from '../bridge';
import { errorText } from '../errors';
import { loadPrinters } from '../eventHub';
import { useT } from '../i18n/language';
import { LoadSequence } from '../newest';
import { printKotParts, printLines } from '../printing';
import { recordError } from '../reporting';
import { settingsNow, useSettings } from '../settings';
import { useToast } from '../ui/toast';
import { useLatest } from '../useLatest';
import { billLines } from './layouts';
import {
  billKey,
  claimedFrom,
  emptyHeld,
  heldOffText,
  heldReducer,
  jobKey,
  listFrom,
  printAgain,
  shownList,
  storedReason,
  unwantedText,
  type PrintedAgain,
  type UnprintedEntry,
  type UnprintedJob,
  type UnprintedList,
} from './unprinted';

/**
 * What a press came to: `printed`, it reached paper and its entry left; `kept`, the printer did not take it all and
 * the entry stays, saying why; `none`, nothing printed (nothing of it was to print, another press holds it, or it is
 * gone, or the program refused), and the cashier was told so where there was something to tell.
 */
export type Pressed = 'printed' | 'kept' | 'none';

export interface Unprinted {
  list: UnprintedList;
  /** A print that failed: the program keeps it in view until it is printed or dismissed. Never fails. */
  keep: (job: UnprintedJob) => Promise<void>;
  /** The order's bill was printed another way (Print Bill again, a reprint from Orders): its entry leaves. */
  billPrinted: (orderId: number) => void;
  /** Prints the entry once more; it leaves when the printer took it, else it says why it stayed. */
  print: (key: string) => Promise<Pressed>;
  dismiss: (key: string) => void;
  dismissOverflow: () => void;
}

const UnprintedContext = createContext<Unprinted | null>(null);

/**
 * The one list of prints that failed, as the program keeps it: every counter
 * window reads it at start and again whenever any of them changes it, so a
 * reload, a restart and a second window all show the same entries. It lives
 * beside the settings, outside the session: a phone's KOT that fails while
 * the counter sits on the PIN screen is waiting in the header after the login.
 */
export function UnprintedProvider({ children }: { children: ReactNode }) {
  const [held, dispatch] = useReducer(heldReducer, emptyHeld);
  const { settings } = useSettings();
  const t = useT();
  const toast = useToast();
  // A press prints with the settings as they are then, and finds its entry as it is then.
  const latest = useLatest({ held, settings, t, toast });
  // Two presses before the list shows the first one print it once; another window's press is held off by the program.
  const inFlight = useRef(new Set<string>());
  const loads = useRef(new LoadSequence());

  const reload = useCallback(async () => {
    const ticket = loads.current.begin();
    try {
      const list = listFrom(await api.listUnprinted());
      if (loads.current.isNewest(ticket)) dispatch({ type: 'loaded', list });
    } catch (error) {
      // The list shown stays; the next change in any window reads it again.
      recordError(error, { source: 'unprinted-list' });
    }
  }, []);

  useEffect(() => {
    void reload();
    return listen('unprinted-changed', () => void reload());
  }, [reload]);

  const keep = useCallback(
    async (job: UnprintedJob) => {
      try {
        await api.keepUnprinted(jobKey(job), job.kind === 'kot' ? job.lines : null);
      } catch (error) {
        // Never unseen: held in this window until printed or dismissed.
        recordError(error, { source: 'unprinted-keep' });
        dispatch({ type: 'unsaved', job, reason: { kind: 'printer' } });
      }
      await reload();
    },
    [reload],
  );

  /** Lets an entry go, the program's or this window's own; `printed` when it reached paper, not when dismissed. */
  const leave = useCallback(
    async (key: string, printed: boolean) => {
      if (latest.current.held.unsaved.some((entry) => entry.key === key)) dispatch({ type: 'unsavedLeft', key });
      await api.dropUnprinted(key, printed);
      await reload();
    },
    [latest, reload],
  );

  const billPrinted = useCallback(
    (orderId: number) => {
      // The paper is out already: a list that cannot be told so keeps an entry the cashier may dismiss.
      leave(billKey(orderId), true).catch((error: unknown) => recordError(error, { source: 'unprinted-printed' }));
    },
    [leave],
  );

  const dismiss = useCallback(
    (key: string) => {
      leave(key, false).catch((error: unknown) => latest.current.toast(errorText(error), 'error'));
    },
    [latest, leave],
  );

  const dismissOverflow = useCallback(() => {
    api
      .dismissUnprintedOverflow()
      .then(reload)
      .catch((error: unknown) => latest.current.toast(errorText(error), 'error'));
  }, [latest, reload]);

  const printOnce = useCallback(
    async (entry: UnprintedEntry): Promise<PrintedAgain> => {
      try {
        return await printAgain(entry, {
          // Read as they are when it prints: another window may have changed the printer since this one opened.
          settings: () => settingsNow(latest.current.settings),
          // An unreadable station list prints everything on the bill printer.
          stations: async () => (await loadPrinters()) ?? [],
          getOrder: (id) => api.getOrder(id),
          printKot: printKotParts,
          printBill: (order, current) => printLines(billLines(order, current), current),
        });
      } catch (error) {
        // Anything else that stopped it keeps the entry, with what was said.
        return { printed: false, job: entry.job, reason: { kind: 'said', text: errorText(error) } };
      }
    },
    [latest],
  );

  const print = useCallback(
    async (key: string): Promise<Pressed> => {
      if (inFlight.current.has(key)) return 'none';
      inFlight.current.add(key);
      dispatch({ type: 'pressed', key });
      try {
        const own = latest.current.held.unsaved.find((entry) => entry.key === key);
        // The program's entry as it stands now, held for this press; none when another press prints it or it is gone.
        const claimed = own ? { entry: own } : claimedFrom(await api.claimUnprinted(key));
        if (!claimed) return 'none';
        if ('heldOff' in claimed) {
          // Nothing printed or changed: the ticket taking dishes back from it prints first.
          const { t: tt, toast: show } = latest.current;
          show(heldOffText(claimed.heldOff, tt));
          return 'none';
        }
        if ('unwanted' in claimed) {
          // Nothing of the KOT is to print: the program let its entry go, and the cashier is told why.
          const { t: tt, toast: show } = latest.current;
          show(unwantedText(claimed.unwanted, tt));
          return 'none';
        }
        // No claim: the entry is this window's own, which no other window holds.
        const { entry, claim = null } = claimed;
        const outcome = await printOnce(entry);
        if (outcome.printed) {
          // The program records what this put on the kitchen's paper, under this press's claim.
          if (claim === null) dispatch({ type: 'unsavedLeft', key });
          else await api.dropUnprinted(key, true, claim);
          if (outcome.failedStations.length) {
            const { t: tt, toast: show } = latest.current;
            show(tt('{name} printer did not print the KOT, or only part of it — KOT printed on the bill printer', { name: outcome.failedStations.join(', ') }), 'error');
          }
          return 'printed';
        }
        if (claim === null) {
          dispatch({ type: 'unsaved', job: outcome.job, reason: outcome.reason });
        } else {
          const { reason, said } = storedReason(outcome.reason);
          const lines = outcome.job.kind === 'kot' ? outcome.job.lines : null;
          await api.releaseUnprinted(key, claim, lines, reason, said, outcome.doubt ?? null);
        }
        return 'kept';
      } catch (error) {
        latest.current.toast(errorText(error), 'error');
        return 'none';
      } finally {
        inFlight.current.delete(key);
        dispatch({ type: 'pressDone', key });
        await reload();
      }
    },
    [latest, printOnce, reload],
  );

  const list = useMemo(() => shownList(held), [held]);
  const value = useMemo(
    () => ({ list, keep, billPrinted, print, dismiss, dismissOverflow }),
    [list, keep, billPrinted, print, dismiss, dismissOverflow],
  );
  return <UnprintedContext.Provider value={value}>{children}</UnprintedContext.Provider>;
}

export function useUnprinted(): Unprinted {
  const value = useContext(UnprintedContext);
  if (!value) throw new Error('useUnprinted outside UnprintedProvider');
  return value;
}
