import { useEffect } from 'react';
import { api } from '../shared/api';
import { listen } from '../shared/bridge';
import { errorText } from '../shared/errors';
import { useT } from '../shared/i18n/language';
import { claimedJob, printKotJob, printSetupNow, reportKot, type KotJob, type PrintedKot } from '../shared/print/kotPaper';
import { useUnprinted } from '../shared/print/UnprintedProvider';
import { kotPrinterSetUp } from '../shared/printing';
import { recordError } from '../shared/reporting';
import { useSettings } from '../shared/settings';
import { switchOn } from '../shared/switches';
import { useToast } from '../shared/ui/toast';
import { useLatest } from '../shared/useLatest';

/**
 * How often a window looks again for tickets nobody prints. A look is also
 * what ends, after its hold, the print of a window closed or reloaded
 * mid-print: the program puts that ticket in the alerts, where every window
 * shows it.
 */
export const kLookAgainMs = 30_000;

/**
 * Prints the KOTs that waiters send from their phones. The program keeps
 * each one until a counter window claims it, and hands it to one window only:
 * this one claims whatever waits when it starts, whenever a phone sends a
 * KOT, and every little while, so a ticket prints once however many windows
 * are open, and also when none was open as it came. It lives outside the
 * session, so tickets print while the counter sits on the PIN screen too.
 */
export function KotPrintListener() {
  const { settings, loaded } = useSettings();
  const t = useT();
  const toast = useToast();
  const { keep } = useUnprinted();
  // Each ticket reads the newest settings and wording without re-registering.
  const latest = useLatest({ settings, t, toast, keep });
  // Starts with the main screens: once the settings are in and the first-run
  // set-up is done (a new installation has no stations or printer to print on yet).
  const active = loaded && switchOn(settings, 'setup_done');

  useEffect(() => {
    if (!active) return;
    let stopped = false;
    let looking = false;
    let lookAgain = false;

    /**
     * Prints a ticket this window claimed, as the program answered it (what the kitchen still wants of it, which
     * may be less than was sent), and tells the program how it went, by the places of its lines as sent, naming
     * its claim.
     */
    const printClaimed = async (job: KotJob, claim: number) => {
      // The settings and stations as they are now: one may have been changed, in any window, since the last ticket.
      const setup = await printSetupNow({ settings: latest.current.settings, stations: [] });
      const { t: tt, toast: show, keep: holdHere } = latest.current;
      let left: PrintedKot['left'] = { job, doubt: null, error: null };
      if (kotPrinterSetUp(setup.settings, setup.stations)) {
        // Its first paper, as it comes: unmarked.
        const printed = await printKotJob(job, setup);
        if (printed.failed.length) {
          show(tt('{name} printer did not print the KOT, or only part of it — KOT printed on the bill printer', { name: printed.failed.join(', ') }), 'error');
        }
        if (printed.left) show(tt('KOT print failed: {error}', { error: errorText(printed.left.error) }), 'error');
        left = printed.left;
      }
      // Else the stations could not be read and the bill printer is the print dialog: a waiter's ticket never
      // opens it on its own. Not printed, it waits in the header's alerts for the cashier, as what a printer did not take.
      await reportKot((unprinted, doubt) => api.releasePhoneKot(job.kot.id, claim, unprinted, doubt), left, holdHere, 'phone-kot-release');
    };

    /** Claims and prints one ticket after another until none waits; a look asked for meanwhile runs after. */
    const look = async () => {
      if (looking) {
        lookAgain = true;
        return;
      }
      looking = true;
      try {
        do {
          lookAgain = false;
          while (!stopped) {
            const claimed = await api.claimPhoneKot();
            if (!claimed) break;
            await printClaimed(claimedJob(claimed), claimed.claim);
          }
        } while (lookAgain && !stopped);
      } catch (error) {
        // The next look tries again; a ticket claimed here and not reported goes to the alerts after the hold.
        recordError(error, { source: 'phone-kot-claim' });
      } finally {
        looking = false;
      }
    };

    void look();
    const stopListening = listen('lan-kot', () => void look());
    const timer = window.setInterval(() => void look(), kLookAgainMs);
    return () => {
      stopped = true;
      stopListening();
      window.clearInterval(timer);
    };
  }, [active, latest]);

  return null;
}
