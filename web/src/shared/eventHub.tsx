import { createContext, useCallback, useContext, useEffect, useMemo, useState, type ReactNode } from 'react';
import { api } from './api';
import { listen } from './bridge';
import type { Printer } from './records';
import { entryFromKot, entryFromOrder, mergeInbox, type InboxEntry } from './inbox';
import { useT } from './i18n/language';
import { useToast } from './ui/toast';
import { useLatest } from './useLatest';

/**
 * The printers and kitchen stations as stored now, or null when they cannot
 * be read. The one reader of the list, for the hub and for the phones' KOTs.
 */
export async function loadPrinters(): Promise<Printer[] | null> {
  try {
    const rows = await api.crudList('printers');
    return Array.isArray(rows) ? (rows) : null;
  } catch {
    return null;
  }
}

export interface EventHubState {
  /** Goes up by one on every change made from a waiter phone or the kitchen display. */
  tick: number;
  printers: Printer[];
  reloadPrinters: () => Promise<void>;
  inbox: InboxEntry[];
  markInboxRead: () => void;
}

export const EventHubContext = createContext<EventHubState | null>(null);

/** Lives while a user is logged in: a lock discards it, so each login starts at tick 0 and an empty inbox. */
export function EventHubProvider({ children }: { children: ReactNode }) {
  const t = useT();
  const toast = useToast();
  const [tick, setTick] = useState(0);
  const [printers, setPrinters] = useState<Printer[]>([]);
  const [inbox, setInbox] = useState<InboxEntry[]>([]);
  // Handlers read the current wording without re-registering on every render.
  const latest = useLatest({ t, toast });

  const reloadPrinters = useCallback(
    () =>
      loadPrinters().then((rows) => {
        // An unreadable list keeps the previous one.
        if (rows) setPrinters(rows);
      }),
    [],
  );

  useEffect(() => {
    // loadPrinters turns a failure into "keep the previous list"; nothing is left to handle.
    void reloadPrinters();
    const removals = [
      listen('data-changed', () => setTick((n) => n + 1)),
      listen('lan-order', (order) => {
        const entry = entryFromOrder(order);
        setInbox((list) => mergeInbox(list, entry, Date.now()));
      }),
      listen('lan-kot', (kot) => {
        const { t: tt, toast: show } = latest.current;
        setInbox((list) => mergeInbox(list, entryFromKot(kot, tt('Captain')), Date.now()));
        show(
          tt('KOT #{n} from {waiter} · {table}', {
            n: kot.kotNo,
            waiter: kot.waiterName || tt('captain'),
            table: kot.tableName ? tt('Table {name}', { name: kot.tableName }) : '',
          }),
        );
      }),
    ];
    return () => {
      for (const remove of removals) remove();
    };
  }, [reloadPrinters, latest]);

  const markInboxRead = useCallback(() => setInbox((list) => list.map((entry) => ({ ...entry, read: true }))), []);
  const value = useMemo(
    () => ({ tick, printers, reloadPrinters, inbox, markInboxRead }),
    [tick, printers, reloadPrinters, inbox, markInboxRead],
  );
  return <EventHubContext.Provider value={value}>{children}</EventHubContext.Provider>;
}

export function useEventHub(): EventHubState {
  const value = useContext(EventHubContext);
  if (!value) throw new Error('useEventHub outside EventHubProvider');
  return value;
}
