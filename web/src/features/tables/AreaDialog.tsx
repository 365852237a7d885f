import { useState } from 'react';
import { api } from '../../shared/api';
import { useT } from '../../shared/i18n/language';
import type { Area } from '../../shared/orders';
import { useAction } from '../../shared/ui/action';
import { Button, DialogButtons, Field, Select, TextInput } from '../../shared/ui/controls';
import { Dialog } from '../../shared/ui/Dialog';
import { areaDraft, areaToSave } from './tableSetup';

/** One dining area: its name, place and price markup. It closes only once the program stored the change. */
export function AreaDialog({
  area,
  areaCount,
  onDone,
  onClose,
}: {
  area?: Area;
  areaCount: number;
  onDone: () => Promise<void>;
  onClose: () => void;
}) {
  const t = useT();
  const run = useAction();
  const [draft, setDraft] = useState(() => areaDraft(area, areaCount));
  const edit = (change: Partial<typeof draft>) => setDraft((d) => ({ ...d, ...change }));
  const saved = areaToSave(draft);

  const finish = async (action: () => Promise<unknown>, text: string) => {
    const done = await run(async () => {
      await action();
      await onDone();
      return true;
    }, text);
    if (done) onClose();
  };

  return (
    <Dialog
      title={area ? t('Edit area') : t('New area')}
      width="small"
      onClose={onClose}
      footer={
        <>
          {area ? (
            <Button variant="ghost" className="tables-delete" onClick={() => finish(() => api.deleteArea(area.id), t('Area deleted'))}>
              {t('Delete')}
            </Button>
          ) : null}
          <DialogButtons onCancel={onClose} disabled={!saved} onClick={() => saved && finish(() => api.saveArea(saved), t('Area saved'))}>
            {t('Save')}
          </DialogButtons>
        </>
      }
    >
      <div className="tables-dialog-fields">
        <Field label={t('Area name')}>
          <TextInput placeholder="AC Hall" value={draft.name} onChange={(e) => edit({ name: e.target.value })} />
        </Field>
        <Field label={t('Display order')}>
          <TextInput type="number" step={1} value={draft.sort} onChange={(e) => edit({ sort: e.target.value })} />
        </Field>
        <Field label={t('Area pricing')}>
          <Select value={draft.markupType} onChange={(e) => edit({ markupType: e.target.value === 'percent' ? 'percent' : 'flat' })}>
            <option value="flat">{t('+ ₹ per item')}</option>
            <option value="percent">{t('+ % per item')}</option>
          </Select>
        </Field>
        <Field label={t('Amount')} hint={t('0 = menu price')}>
          <TextInput type="number" min={0} value={draft.markupValue} onChange={(e) => edit({ markupValue: e.target.value })} />
        </Field>
      </div>
    </Dialog>
  );
}
