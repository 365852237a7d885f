import { Plus, Tag } from 'lucide-react';
import { useState } from 'react';
import { api } from '../../shared/api';
import { useT } from '../../shared/i18n/language';
import { formatMoney } from '../../shared/money';
import { listOf } from '../../shared/newest';
import { upiPayLink } from '../../shared/print/layouts';
import { useSession } from '../../shared/session';
import { Button, ListTable } from '../../shared/ui/controls';
import { Loaded } from '../../shared/ui/Loaded';
import { useQr } from '../../shared/ui/useQr';
import { useLoad } from '../../shared/useLoad';
import { loyaltyExample, offerRow } from './billing';
import { OfferDialog } from './OfferDialog';
import { ChoiceSetting, SaveBar, SettingsCard, TextSetting, type SettingsForm } from './parts';
import { sections, valueOf } from './schema';
import type { Coupon } from '../../shared/records';

const yesNo = (t: (text: string) => string) =>
  [
    ['1', t('Yes')],
    ['0', t('No')],
  ] as const;

function UpiCard({ settings }: { settings: SettingsForm }) {
  const t = useT();
  const link = upiPayLink(settings.form, 10000, 'Test');
  const qr = useQr(link || null, 140);
  return (
    <SettingsCard title={t('UPI QR on bill')}>
      <div className="settings-row settings-row-top">
        <div className="settings-grow">
          <TextSetting settings={settings} name="upi_id" label={t('UPI ID (VPA)')} placeholder="restaurant@okaxis" />
          <TextSetting settings={settings} name="upi_name" label={t('Payee name')} placeholder={valueOf(settings.form, 'restaurant_name')} />
          <ChoiceSetting
            settings={settings}
            name="print_upi_qr"
            label={t('Print UPI QR on')}
            options={[
              ['all', t('Every bill (also after settling)')],
              ['1', t('Unpaid bills only')],
              ['0', t("Don't print")],
            ]}
          />
        </div>
        {qr ? (
          <figure className="settings-qr">
            <img src={qr} width={140} height={140} alt={t('₹100 test QR')} />
            <figcaption>{t('₹100 test QR')}</figcaption>
          </figure>
        ) : null}
      </div>
      <p className="settings-note">
        {t("The QR is generated offline with the exact bill amount. Confirm the payment on the restaurant's UPI app before settling.")}
      </p>
      <SaveBar settings={settings} keys={sections.upi} />
    </SettingsCard>
  );
}

function LoyaltyCard({ settings }: { settings: SettingsForm }) {
  const t = useT();
  const example = loyaltyExample(valueOf(settings.form, 'loyalty_earn_per_100'), valueOf(settings.form, 'loyalty_point_value'));
  return (
    <SettingsCard
      title={t('Loyalty points')}
      tools={
        <ChoiceSetting
          settings={settings}
          name="loyalty_enabled"
          label={t('Loyalty points')}
          shown={valueOf(settings.form, 'loyalty_enabled') === '1' ? '1' : '0'}
          options={[
            ['1', t('On')],
            ['0', t('Off')],
          ]}
        />
      }
    >
      <div className="settings-columns">
        <TextSetting settings={settings} name="loyalty_earn_per_100" label={t('Points per ₹100 paid')} type="number" min={0} />
        <TextSetting settings={settings} name="loyalty_point_value" label={t('Value of 1 point (₹)')} type="number" min={0} step={0.1} />
        <TextSetting settings={settings} name="loyalty_min_redeem" label={t('Redeem from (points)')} type="number" min={0} />
      </div>
      <p className="settings-note">
        {t('Customers are identified by mobile number. With these settings a ₹1,000 bill earns {pts} {pts|point|points} worth {amount}.', {
          pts: example.points,
          amount: formatMoney(example.worth),
        })}{' '}
        {t('Points are earned on what is paid (not on credit or NC bills) and redeemed at billing with the Redeem button.')}
      </p>
      <SaveBar settings={settings} keys={sections.loyalty} />
    </SettingsCard>
  );
}

function CouponsCard() {
  const t = useT();
  // A row to edit, or true for a new offer.
  const [editing, setEditing] = useState<Coupon | true | null>(null);
  const loaded = useLoad('coupons', async () => listOf<Coupon>(await api.crudList('coupons')));
  const load = loaded.reload;
  const coupons = loaded.data ?? [];
  return (
    <SettingsCard
      title={t('Coupons & happy hours')}
      tools={
        <Button onClick={() => setEditing(true)}>
          <Plus size={16} aria-hidden />
          {t('Add offer')}
        </Button>
      }
    >
      <Loaded load={loaded}>{() => null}</Loaded>
      <ListTable
        head={[t('Code / name'), t('Type'), t('Discount'), t('Min bill'), t('When'), t('Status')]}
        empty={t('No offers yet. Happy hours apply automatically during their time window.')}
        onRow={(row) => setEditing(coupons.find((coupon) => coupon.id === row.key) ?? null)}
        rows={coupons.map((coupon) => {
          const row = offerRow(coupon);
          return {
            key: coupon.id,
            cells: [
              <span key="code" className="settings-code">
                <Tag size={14} aria-hidden /> {coupon.code}
              </span>,
              t(row.type),
              row.discount,
              row.minBill,
              row.when.map((part) => t(part.text, part.values)).join(' · '),
              <span key="status" className={row.active ? 'settings-tag settings-tag-on' : 'settings-tag'}>
                {row.active ? t('Active') : t('Off')}
              </span>,
            ],
          };
        })}
      />
      {editing ? <OfferDialog coupon={editing === true ? undefined : editing} onDone={load} onClose={() => setEditing(null)} /> : null}
    </SettingsCard>
  );
}

export function BillingTab({ settings }: { settings: SettingsForm }) {
  const t = useT();
  const { canDo } = useSession();
  const billing = canDo('settings.billing');
  return (
    <div className="settings-cards">
      {billing ? (
        <>
          <SettingsCard title={t('Charges')}>
            <div className="settings-columns">
              <TextSetting
                settings={settings}
                name="service_charge_percent"
                label={t('Service charge % (dine-in only)')}
                type="number"
                min={0}
                max={20}
              />
              <TextSetting settings={settings} name="packing_charge" label={t('Packing charge ₹ (pick up & delivery)')} type="number" min={0} />
              <TextSetting settings={settings} name="delivery_charge" label={t('Delivery charge ₹')} type="number" min={0} />
            </div>
            <p className="settings-note">
              {t('GST is set per item in Menu; CGST and SGST print as half each. Area-wise prices (e.g. AC hall +₹10) are set in Table Setup.')}
            </p>
            <SaveBar settings={settings} keys={sections.charges} />
          </SettingsCard>
          <UpiCard settings={settings} />
          <LoyaltyCard settings={settings} />
          <SettingsCard title={t('Google reviews')}>
            <TextSetting
              settings={settings}
              name="review_url"
              label={t('Google review link')}
              hint={t('In your Google Business Profile, choose "Ask for reviews" and copy the link it shows.')}
              placeholder="https://g.page/r/…/review"
            />
            <ChoiceSetting settings={settings} name="print_review_qr" label={t('Print review QR on bills')} options={yesNo(t)} />
            <p className="settings-note">{t('Happy customers scan the QR at the table and land straight on your Google review page.')}</p>
            <SaveBar settings={settings} keys={sections.reviews} />
          </SettingsCard>
          <SettingsCard title={t('WhatsApp bills & ratings')}>
            <div className="settings-columns">
              <ChoiceSetting
                settings={settings}
                name="whatsapp_bill"
                label={t('After settling a bill')}
                options={[
                  ['ask', t('Ask to send it on WhatsApp')],
                  ['off', t("Don't ask")],
                ]}
              />
              <ChoiceSetting
                settings={settings}
                name="whatsapp_open"
                label={t('Open WhatsApp in')}
                options={[
                  ['web', t('WhatsApp Web (browser)')],
                  ['app', t('WhatsApp app on this PC')],
                ]}
              />
              <ChoiceSetting
                settings={settings}
                name="feedback_enabled"
                label={t('Ask customers to rate')}
                hint={t('The WhatsApp bill carries a 1–5 star link. 4–5 stars go on to your Google review page; 1–3 stars come to you privately in Reports → Feedback.')}
                options={yesNo(t)}
              />
              <ChoiceSetting
                settings={settings}
                name="whatsapp_link"
                label={t('Send the bill as a link')}
                hint={t('The customer taps the link to see the bill exactly as printed, with your Google review link. Needs internet.')}
                options={yesNo(t)}
              />
              <ChoiceSetting
                settings={settings}
                name="whatsapp_image"
                label={t('Attach bill image')}
                hint={t('A picture of the bill is copied when WhatsApp opens — press Ctrl+V in the chat to attach it. Also saved in Documents/Lumvaro Bills.')}
                options={yesNo(t)}
              />
            </div>
            <SaveBar settings={settings} keys={sections.whatsapp} />
          </SettingsCard>
        </>
      ) : null}
      {canDo('settings.offers') ? <CouponsCard /> : null}
    </div>
  );
}
