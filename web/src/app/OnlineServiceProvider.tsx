import { useCallback, useEffect, useMemo, useState, type ReactNode } from 'react';
import { HelpSupportDialog } from '../features/support/HelpSupportDialog';
import { contactOf, joinableSession, storeContact, storedContact, type JoinableSession } from '../features/support/support';
import { SupportContext, type SupportLink } from '../features/support/SupportContext';
import { autoCloudBackup } from '../shared/backup/cloud';
import { LoadSequence } from '../shared/newest';
import { fetchSupport, flushAfterBursts, reportingCycle } from '../shared/reporting';
import { useSettings } from '../shared/settings';
import { switchOn } from '../shared/switches';
import { useLatest } from '../shared/useLatest';
import { CycleGate, startCycle } from './onlineCycle';

/** How often the page asks whether support waits for this restaurant. */
export const kSupportRefreshMs = 1_800_000;

interface SupportHeld {
  session: JoinableSession | null;
  contact: string;
  /** The account key the session was offered to. */
  key: string;
}

/**
 * The page's link to the online service: runs the reporting and backup cycle from the moment the settings are in, before
 * any login, for as long as the page lives. It also keeps asking whether
 * support waits in a meeting, so the shell can say so, and holds Help &
 * support for the screens to open.
 */
export function OnlineServiceProvider({ children }: { children: ReactNode }) {
  const { settings } = useSettings();
  // One gate for the page's life, so a restart never runs beside a cycle still going.
  // Reports go first: a backup that takes long must not hold back what went wrong.
  // Each run reads the settings as they are when it starts.
  const latest = useLatest(settings);
  const [settingsNow] = useState(() => () => latest.current);
  const [gate] = useState(() => new CycleGate(() => [() => reportingCycle(settingsNow()), () => autoCloudBackup()]));
  useEffect(() => flushAfterBursts(settingsNow), [settingsNow]);

  const accountKey = settings.account_key ?? '';
  const serviceUrl = settings.service_url ?? '';
  useEffect(() => {
    // A new key or address starts the cycle again at once with it.
    void accountKey;
    void serviceUrl;
    return startCycle(gate, window);
  }, [gate, accountKey, serviceUrl]);

  const [support, setSupport] = useState<SupportHeld>(() => ({ session: null, contact: storedContact(), key: accountKey }));
  // Each key has its own support: a meeting offered to the old one is not this restaurant's.
  const session = support.key === accountKey ? support.session : null;
  // A slow answer for an old key, or one overtaken by a newer ask, changes nothing.
  const [answers] = useState(() => new LoadSequence());
  const refresh = useCallback(async (): Promise<JoinableSession | null> => {
    const ticket = answers.begin();
    const answer = await fetchSupport(settingsNow());
    const next = { session: joinableSession(answer.session), contact: contactOf(answer), key: accountKey };
    if (answers.isNewest(ticket)) {
      storeContact(next.contact);
      setSupport(next);
    }
    return next.session;
  }, [answers, accountKey, settingsNow]);
  // With reports switched off nothing goes to the service behind the user's
  // back; Help & support still asks when it is opened.
  const backgroundAsks = switchOn(settings, 'telemetry_enabled');
  useEffect(() => {
    // A new key asks again at once.
    void accountKey;
    if (!backgroundAsks) return;
    // A failed ask keeps what was known and says nothing; the next one tries again.
    return startCycle(new CycleGate(() => [refresh]), window, kSupportRefreshMs);
  }, [refresh, accountKey, backgroundAsks]);

  const [helpOpen, setHelpOpen] = useState(false);
  const openHelp = useCallback(() => setHelpOpen(true), []);
  const closeHelp = useCallback(() => setHelpOpen(false), []);
  const link = useMemo<SupportLink>(() => ({ session, openHelp, closeHelp }), [session, openHelp, closeHelp]);

  return (
    <SupportContext.Provider value={link}>
      {children}
      {helpOpen ? <HelpSupportDialog session={session} contact={support.contact} refresh={refresh} onClose={closeHelp} /> : null}
    </SupportContext.Provider>
  );
}
