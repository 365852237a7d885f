import { useEffect, useLayoutEffect, useState, type ReactNode } from 'react';
import { autoCloudBackup } from '../shared/backup/cloud';
import { reportingCycle } from '../shared/reporting';
import { handOverSettings } from '../shared/service';
import { useSettings } from '../shared/settings';
import { CycleGate, startCycle } from './onlineCycle';

/**
 * The page's link to the online service: hands the settings to the reporting
 * code and runs the online cycle from the moment the settings are in, before
 * any login, for as long as the page lives.
 */
export function OnlineServiceProvider({ children }: { children: ReactNode }) {
  const { settings } = useSettings();
  // One gate for the page's life, so a restart never runs beside a cycle still going.
  // Reports go first: a backup that takes long must not hold back what went wrong.
  const [gate] = useState(() => new CycleGate(() => [reportingCycle, () => autoCloudBackup()]));
  useLayoutEffect(() => handOverSettings(settings), [settings]);

  const accountKey = settings.account_key ?? '';
  const serviceUrl = settings.service_url ?? '';
  useEffect(() => {
    // A new key or address starts the cycle again at once with it.
    void accountKey;
    void serviceUrl;
    return startCycle(gate, window);
  }, [gate, accountKey, serviceUrl]);

  return children;
}
