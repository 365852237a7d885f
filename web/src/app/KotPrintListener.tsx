import { useEffect } from 'react';
import { listen } from '../shared/bridge';
import { errorText } from '../shared/errors';
import { loadPrinters } from '../shared/eventHub';
import { useT } from '../shared/i18n/language';
import { kotJob, restOf } from '../shared/print/unprinted';
import { useUnprinted } from '../shared/print/UnprintedProvider';
import { kotPrinterSetUp, printKotParts } from '../shared/printing';
import { useSettings } from '../shared/settings';
import { switchOn } from '../shared/switches';
import { useToast } from '../shared/ui/toast';
import { useLatest } from '../shared/useLatest';

/**
 * Prints the KOTs that waiters send from their phones. It lives outside the
 * session, so tickets print while the counter sits on the PIN screen too.
 */
export function KotPrintListener() {
  const { settings, loaded } = useSettings();
  const t = useT();
  const toast = useToast();
  const { keep } = useUnprinted();
  // Each ticket reads the newest settings and wording without re-registering.
  const latest = useLatest({ settings, t, toast });
  // Starts with the main screens: once the settings are in and the first-run
  // set-up is done (a new installation has no stations or printer to print on yet).
  const active = loaded && switchOn(settings, 'setup_done');

  useEffect(() => {
    if (!active) return;
    return listen('lan-kot', (kot) => {
      // A ticket without its lines has nothing to print.
      if (!kot || !Array.isArray(kot.items)) return;
      void (async () => {
        const { settings: current } = latest.current;
        if (current.print_kot === '0') return;
        // Stations are read afresh: one may have been added or switched since the last ticket.
        const stations = (await loadPrinters()) ?? [];
        // A waiter's ticket never opens a print dialog on its own.
        if (!kotPrinterSetUp(current, stations)) return;
        const { t: tt, toast: show } = latest.current;
        const { failed, unprinted } = await printKotParts(kot, current, stations);
        if (failed.length) {
          show(tt('{name} printer not reachable — KOT printed on the bill printer', { name: failed.join(', ') }), 'error');
        }
        if (unprinted) {
          show(tt('KOT print failed: {error}', { error: errorText(unprinted.error) }), 'error');
          // Nobody stood over this ticket: it waits in the header until it is printed.
          await keep(restOf(kotJob(kot), unprinted.rest));
        }
      })();
    });
  }, [active, latest, keep]);

  return null;
}
