import { useCallback, useContext, useMemo, useState } from 'react';
import { api } from '../../shared/api';
import { gstinProblem } from '../../shared/gst';
import { useT } from '../../shared/i18n/language';
import { NavigationContext, useLeaveGuard } from '../../shared/navigation';
import { useSession } from '../../shared/session';
import { useFeatures, useSettings } from '../../shared/settings';
import { useAction } from '../../shared/ui/action';
import { Button, PageTitle, TabBar, type Tab, tabPanelProps } from '../../shared/ui/controls';
import { AddonsTab } from './AddonsTab';
import { BackupTab } from './BackupTab';
import { BillingTab } from './BillingTab';
import { DevicesTab } from './DevicesTab';
import { featureSwitches } from './general';
import { GeneralTab } from './GeneralTab';
import { LeaveDialog } from './LeaveDialog';
import { devicesLabel } from './network';
import type { SettingsForm } from './parts';
import { PrintersTab } from './PrintersTab';
import { QrMenuSettings } from './QrMenuTab';
import { changedValues, changeList, rebaseForm } from './schema';
import type { Settings } from '../../shared/records';
import './settings.css';

type TabId = 'general' | 'billing' | 'addons' | 'printers' | 'devices' | 'backup' | 'qrmenu';

/** The owner's configuration: each card saves its own changes; leaving asks about the rest. */
export function SettingsScreen() {
  const t = useT();
  const run = useAction();
  const { settings, reload } = useSettings();
  const { canDo, user } = useSession();
  const openSetupWizard = useContext(NavigationContext)?.openSetupWizard;
  const { captain, kot } = useFeatures();
  const [tab, setTab] = useState<TabId>('general');
  const [form, setForm] = useState<Settings>(settings);
  const [base, setBase] = useState<Settings>(settings);
  const [leaving, setLeaving] = useState<((leave: boolean) => void) | null>(null);

  // Settings read again (after any save, here or elsewhere): the pending edits stay over the new values.
  if (base !== settings) {
    setForm(rebaseForm(settings, form, changeList(base, form, t)));
    setBase(settings);
  }
  const changes = useMemo(() => changeList(base, form, t), [base, form, t]);

  const set = useCallback((key: string, value: string) => setForm((f) => ({ ...f, [key]: value })), []);
  const save = useCallback(
    async (keys?: readonly string[]) => {
      const values = changedValues(changes, form, keys);
      if (Object.keys(values).length === 0) return true;
      const done = await run(async () => {
        // A mistyped GSTIN would go out on every bill; its check character catches most slips.
        const wrongGstin = values.gstin === undefined ? null : gstinProblem(values.gstin);
        if (wrongGstin) throw new Error(t(wrongGstin.text, wrongGstin.values));
        await api.saveSettings(values);
        await reload();
        return true;
      }, t('Settings saved'));
      return done === true;
    },
    [changes, form, run, reload, t],
  );
  const discard = useCallback(() => setForm(settings), [settings]);
  const switchFeature = (key: string, on: boolean) => {
    const feature = featureSwitches.find((f) => f.key === key);
    // useAction shows a failure in a toast and never rejects.
    void run(
      async () => {
        await api.saveSettings({ [key]: on ? '1' : '0' });
        await reload();
      },
      feature ? t(on ? feature.turnedOn : feature.turnedOff) : undefined,
    );
  };

  useLeaveGuard((reason) => {
    if (reason === 'lock' || changes.length === 0) return true;
    return new Promise<boolean>((resolve) => setLeaving(() => resolve));
  });
  const answerLeave = (leave: boolean) => {
    leaving?.(leave);
    setLeaving(null);
  };

  const cards: SettingsForm = { form, changes, set, save };
  const tabs: Tab<TabId>[] = [{ id: 'general', label: t('Restaurant') }];
  if (canDo('settings.billing') || canDo('settings.offers')) tabs.push({ id: 'billing', label: t('Billing & offers') });
  if (canDo('settings.addons')) tabs.push({ id: 'addons', label: t('Add-ons') });
  if (canDo('settings.printers')) tabs.push({ id: 'printers', label: t('Printers') });
  if ((captain || kot) && canDo('settings.devices')) tabs.push({ id: 'devices', label: t(devicesLabel(captain, kot).tab) });
  if (canDo('settings.backup')) tabs.push({ id: 'backup', label: t('Backup') });
  if (canDo('settings.restaurant')) tabs.push({ id: 'qrmenu', label: t('QR menu') });
  const current = tabs.some((x) => x.id === tab) ? tab : 'general';

  return (
    <div className="settings">
      <PageTitle title={t('Settings')}>
        {user?.role === 'owner' && openSetupWizard ? (
          <Button variant="ghost" title={t('Go through the first-time setup again')} onClick={openSetupWizard}>
            {t('Setup wizard')}
          </Button>
        ) : null}
        {changes.length > 0 ? (
          <Button variant="ghost" title={t('Undo all unsaved changes')} onClick={discard}>
            {t('Discard')}
          </Button>
        ) : null}
        <Button variant="primary" onClick={() => save()}>
          {t('Save settings')}
          {changes.length > 0 ? <span className="settings-badge">{changes.length}</span> : null}
        </Button>
      </PageTitle>
      <TabBar tabs={tabs} active={current} onChange={setTab} panelId="settings-panel" />
      <div className="settings-body" {...tabPanelProps('settings-panel', current)}>
        {current === 'general' ? <GeneralTab settings={cards} onSwitch={switchFeature} /> : null}
        {current === 'billing' ? <BillingTab settings={cards} /> : null}
        {current === 'addons' ? <AddonsTab /> : null}
        {current === 'printers' ? <PrintersTab settings={cards} /> : null}
        {current === 'devices' ? <DevicesTab settings={cards} /> : null}
        {current === 'backup' ? <BackupTab settings={cards} /> : null}
        {current === 'qrmenu' ? <QrMenuSettings settings={cards} /> : null}
      </div>
      {leaving ? (
        <LeaveDialog
          changes={changes}
          onStay={() => answerLeave(false)}
          onDrop={() => {
            discard();
            answerLeave(true);
          }}
          onSave={async () => answerLeave(await save())}
        />
      ) : null}
    </div>
  );
}
