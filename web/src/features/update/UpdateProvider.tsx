import { useCallback, useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { api } from '../../shared/api';
import { shellUpdater, type UpdateOffer } from '../../shared/bridge';
import { errorText } from '../../shared/errors';
import { useT } from '../../shared/i18n/language';
import { useSettings } from '../../shared/settings';
import { useToast } from '../../shared/ui/toast';
import { UpdateContext, type BeforeInstall, type UpdatePhase, type UpdateState } from '../../shared/update';
import { useLatest } from '../../shared/useLatest';
import { CountdownOverlay, MustUpdateScreen } from './overlays';
import {
  autoSwitchOf,
  checkHeaders,
  isAutomatic,
  isMustUpdate,
  isRequired,
  kCheckInterval,
  kCheckTimeout,
  kCountdownSeconds,
  kFirstCheckDelay,
  kMustUpdateWindow,
  kQuietTime,
  kReadyPoll,
  kSnooze,
  pageStart,
  percentOf,
} from './rules';
import { UpdateDialog } from './UpdateDialog';


/** Whether a list command answered an empty list; a failure counts as "something is open". */
const isEmpty = (answer: Promise<unknown[]>) => answer.then((list) => Array.isArray(list) && list.length === 0, () => false);

/**
 * Looks for updates while someone is logged in, downloads them, and installs
 * at a quiet moment. Built at each login and discarded at each lock, with all
 * its timers.
 */
export function UpdateProvider({ children }: { children: ReactNode }) {
  const t = useT();
  const toast = useToast();
  const { settings } = useSettings();
  const [update, setUpdate] = useState<UpdateOffer | null>(null);
  const [phase, setPhaseState] = useState<UpdatePhase>('idle');
  const [progress, setProgress] = useState(0);
  const [lastChecked, setLastChecked] = useState<Date | null>(null);
  const [countdown, setCountdown] = useState<number | null>(null);
  // null: not shown; "": working; else the failure's text.
  const [mustScreen, setMustScreen] = useState<string | null>(null);
  const [dialog, setDialog] = useState<{ beforeInstall?: BeforeInstall } | null>(null);

  const autoSwitch = autoSwitchOf(settings.auto_update);
  const live = useLatest({ accountKey: settings.account_key, autoSwitch, t, toast });
  // The offer as the last check left it, for work that resumes after an answer.
  const offered = useRef<UpdateOffer | null>(null);
  const phaseNow = useRef<UpdatePhase>('idle');
  const setPhase = useCallback((next: UpdatePhase) => {
    phaseNow.current = next;
    setPhaseState(next);
  }, []);
  const downloaded = useRef<{ version: string; bytes: number } | null>(null);
  // The download under way: a second check or install of the same version waits for it instead.
  const downloading = useRef<{ version: string; bytes: Promise<number> } | null>(null);
  const installing = useRef(false);
  const lastInput = useRef(0);
  const snoozeEnd = useRef(0);

  const download = useCallback(
    (offer: UpdateOffer): Promise<number> => {
      if (downloaded.current?.version === offer.version) return Promise.resolve(downloaded.current.bytes);
      if (downloading.current?.version === offer.version) return downloading.current.bytes;
      setPhase('downloading');
      let total = 0;
      let received = 0;
      const bytes = shellUpdater
        .download(offer.rid, (event) => {
          if (event.event === 'Started') total = event.data.contentLength ?? 0;
          else {
            received += event.data.chunkLength;
            if (total) setProgress(percentOf(received, total));
          }
        })
        .then((handle) => {
          downloaded.current = { version: offer.version, bytes: handle };
          setPhase('ready');
          return handle;
        })
        .finally(() => {
          if (downloading.current?.bytes === bytes) downloading.current = null;
        });
      downloading.current = { version: offer.version, bytes };
      return bytes;
    },
    [setPhase],
  );

  const installOffer = useCallback(
    async (offer: UpdateOffer) => {
      if (installing.current) return;
      installing.current = true;
      try {
        const bytes = await download(offer);
        setCountdown(null);
        setPhase('installing');
        // Nothing is installed without a fresh copy of the data to go back to.
        await api.backupDatabase().catch((error: unknown) => {
          throw new Error(live.current.t('No backup could be taken, so nothing was installed: {error}', { error: errorText(error) }));
        });
        await shellUpdater.install(offer.rid, bytes);
        await shellUpdater.restart();
      } catch (error) {
        installing.current = false;
        setPhase(downloaded.current?.version === offer.version ? 'ready' : 'idle');
        throw error;
      }
    },
    [download, live, setPhase],
  );

  const failed = useCallback((error: unknown) => {
    const { t: tr, toast: show } = live.current;
    show(`${tr('Update failed')}: ${errorText(error)}`, 'error');
  }, [live]);

  const install = useCallback(async () => {
    const offer = offered.current;
    if (offer) await installOffer(offer).catch(failed);
    else setCountdown(null);
  }, [installOffer, failed]);

  const checkNow = useCallback(async (): Promise<UpdateOffer | null> => {
    if (!navigator.onLine) return null;
    if (phaseNow.current === 'idle') setPhase('checking');
    let offer: UpdateOffer | null;
    try {
      offer = (await shellUpdater.check(checkHeaders(live.current.accountKey), kCheckTimeout)) ?? null;
    } catch {
      if (phaseNow.current === 'checking') setPhase('idle');
      return null;
    }
    offered.current = offer;
    setUpdate(offer);
    setLastChecked(new Date());
    if (phaseNow.current === 'checking') setPhase('idle');
    if (offer && isMustUpdate(offer) && Date.now() - pageStart < kMustUpdateWindow) {
      setMustScreen('');
      installOffer(offer).catch((error: unknown) => setMustScreen(errorText(error)));
    } else if (offer && isAutomatic(offer, live.current.autoSwitch)) {
      download(offer).catch(() => setPhase('idle'));
    }
    return offer;
  }, [download, installOffer, live, setPhase]);

  // The checks: once shortly after login, then every few hours, and whenever the internet comes back.
  useEffect(() => {
    lastInput.current = Date.now();
    const first = setTimeout(() => void checkNow(), kFirstCheckDelay);
    const every = setInterval(() => void checkNow(), kCheckInterval);
    const online = () => void checkNow();
    const touched = () => {
      lastInput.current = Date.now();
    };
    window.addEventListener('online', online);
    for (const name of ['keydown', 'pointerdown', 'wheel'] as const) window.addEventListener(name, touched, true);
    return () => {
      clearTimeout(first);
      clearInterval(every);
      window.removeEventListener('online', online);
      for (const name of ['keydown', 'pointerdown', 'wheel'] as const) window.removeEventListener(name, touched, true);
    };
  }, [checkNow]);

  // A ready update waits for a quiet moment: nobody at the screen and no order open.
  useEffect(() => {
    if (phase !== 'ready' || countdown !== null || mustScreen !== null) return;
    let current = true;
    const quiet = () => Date.now() - lastInput.current >= kQuietTime;
    const poll = setInterval(() => {
      const offer = offered.current;
      const auto = live.current.autoSwitch;
      if (!offer || !isAutomatic(offer, auto) || Date.now() < snoozeEnd.current || !quiet()) return;
      // isEmpty answers false for a failed read, so this chain never rejects.
      void Promise.all([isEmpty(api.openOrders()), isEmpty(api.runningOrders())]).then(([open, running]) => {
        if (current && open && running && quiet()) setCountdown(kCountdownSeconds);
      });
    }, kReadyPoll);
    return () => {
      current = false;
      clearInterval(poll);
    };
  }, [phase, countdown, mustScreen, live]);

  const counting = countdown !== null;
  useEffect(() => {
    if (!counting) return;
    const tick = setInterval(() => setCountdown((left) => (left === null || left <= 0 ? left : left - 1)), 1000);
    return () => clearInterval(tick);
  }, [counting]);
  useEffect(() => {
    if (countdown === 0) void install();
  }, [countdown, install]);

  const openDialog = useCallback((beforeInstall?: BeforeInstall) => setDialog({ beforeInstall }), []);

  const state = useMemo<UpdateState>(
    () => ({ update, phase, progress, lastChecked, checkNow, install, openDialog, required: isRequired(update) }),
    [update, phase, progress, lastChecked, checkNow, install, openDialog],
  );

  return (
    <UpdateContext.Provider value={state}>
      {children}
      {dialog && update ? <UpdateDialog state={state} beforeInstall={dialog.beforeInstall} onClose={() => setDialog(null)} /> : null}
      {countdown !== null && update ? (
        <CountdownOverlay
          version={update.version}
          seconds={countdown}
          onSnooze={() => {
            snoozeEnd.current = Date.now() + kSnooze;
            setCountdown(null);
          }}
          onNow={() => setCountdown(0)}
        />
      ) : null}
      {mustScreen !== null && update ? (
        <MustUpdateScreen
          version={update.version}
          phase={phase}
          progress={progress}
          error={mustScreen}
          onContinue={() => setMustScreen(null)}
          onRetry={() => {
            setMustScreen('');
            installOffer(update).catch((error: unknown) => setMustScreen(errorText(error)));
          }}
        />
      ) : null}
    </UpdateContext.Provider>
  );
}
