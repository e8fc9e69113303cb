// The logged-in user's own picture and the shop's business profile, which
// every printed document shows.
import { Building2, Camera, ImagePlus, Save, Trash2, UserRound } from 'lucide-react';
import { useRef, type ChangeEvent } from 'react';
import { INDIAN_STATES } from '../shell/gstStates';
import { sanitizeImageSrc } from '../shell/sanitize';
import { useAppStore } from '../shell/store';
import { formatBusinessType, LOGO_TOO_LARGE, MAX_LOGO_BYTES, parseBusinessType, readAsDataUrl, saveProfilePicture, SegmentGrid, toggleBusinessSegment } from '../accounts';
import { planProfileSave, withTypedGstin, type ShopProfileForm, type ProfileKey } from './profileForm';
import { ActionButton, SettingsCard, useSectionSave } from './settingsParts';

/** The file the user picked in an image input, the input emptied so the same file can be picked again. */
function takeFile(e: ChangeEvent<HTMLInputElement>): File | undefined {
  const file = e.target.files?.[0];
  e.target.value = '';
  return file;
}

function ImageButton({ label, icon: Icon, onFile }: { label: string; icon: typeof Camera; onFile(file: File): void }) {
  const input = useRef<HTMLInputElement>(null);
  return (
    <>
      <ActionButton kind="ghost" icon={Icon} onClick={() => input.current?.click()}>
        {label}
      </ActionButton>
      <input
        ref={input}
        type="file"
        accept="image/*"
        className="visually-hidden"
        aria-label={label}
        onChange={(e) => {
          const file = takeFile(e);
          if (file) onFile(file);
        }}
      />
    </>
  );
}

export function ProfilePictureCard() {
  const user = useAppStore((s) => s.currentUser);
  const picture = sanitizeImageSrc(user?.profile_pic);

  const choose = async (file: File) => {
    const { addToast, setCurrentUser, currentUser } = useAppStore.getState();
    if (!currentUser) return;
    if (file.size > MAX_LOGO_BYTES) {
      addToast('warning', 'Image file is too large. Maximum 2MB allowed.');
      return;
    }
    try {
      const dataUrl = await readAsDataUrl(file);
      await saveProfilePicture(currentUser.id, dataUrl);
      setCurrentUser({ ...currentUser, profile_pic: dataUrl });
      addToast('success', 'Profile picture updated!');
    } catch (error) {
      console.error('Failed to save profile picture:', error);
      addToast('error', 'Failed to save profile picture');
    }
  };

  return (
    <SettingsCard icon={UserRound} title="My Profile Picture" subtitle="Upload your personal profile picture.">
      <div className="set-picture">
        {picture ? (
          <img className="set-picture-square" src={picture} alt="" />
        ) : (
          <span className="set-picture-square initial" aria-hidden="true">
            {user?.name?.charAt(0).toUpperCase() || 'U'}
          </span>
        )}
        <div className="set-picture-text">
          <strong>{user?.name}</strong>
          <span>{user?.role}</span>
          <div className="set-picture-actions">
            <ImageButton label="Choose Image" icon={Camera} onFile={(f) => void choose(f)} />
          </div>
          <span className="set-hint">Square image recommended (Max 2MB).</span>
        </div>
      </div>
    </SettingsCard>
  );
}

function TextField({
  label,
  field,
  form,
  onChange,
  type = 'text',
  placeholder,
  required,
  className = '',
}: {
  label: string;
  field: ProfileKey;
  form: ShopProfileForm;
  onChange(form: ShopProfileForm): void;
  type?: string;
  placeholder?: string;
  required?: boolean;
  className?: string;
}) {
  return (
    <label className="set-field">
      <span className="set-label">{label}</span>
      <input
        className={`set-input ${className}`}
        type={type}
        placeholder={placeholder}
        required={required}
        value={form[field]}
        onChange={(e) => onChange({ ...form, [field]: e.target.value })}
      />
    </label>
  );
}

export function ShopProfileCard({
  form,
  onChange,
  onSaved,
}: {
  form: ShopProfileForm;
  onChange(form: ShopProfileForm): void;
  onSaved(form: ShopProfileForm): void;
}) {
  const { busy, save } = useSectionSave();
  const segments = parseBusinessType(form.businessType);
  const logo = sanitizeImageSrc(form.logo_url);

  const chooseLogo = async (file: File) => {
    if (file.size > MAX_LOGO_BYTES) {
      useAppStore.getState().addToast('warning', LOGO_TOO_LARGE);
      return;
    }
    try {
      onChange({ ...form, logo_url: await readAsDataUrl(file) });
    } catch (error) {
      console.error('Failed to read logo:', error);
    }
  };

  const submit = async () => {
    const { addToast, setBusinessProfileComplete } = useAppStore.getState();
    const plan = planProfileSave(form);
    if (!plan.ok) {
      addToast('error', plan.error);
      return;
    }
    if (plan.syncNotice) addToast('info', plan.syncNotice);
    onChange(plan.form);
    if (await save(plan.rows, 'Business Profile saved successfully!', 'Failed to save profile')) {
      setBusinessProfileComplete(true);
      onSaved(plan.form);
    }
  };

  return (
    <SettingsCard id="business-profile" icon={Building2} title="Business Profile" subtitle="This information will appear on your printed invoices.">
      <form
        className="set-form"
        noValidate
        onSubmit={(e) => {
          e.preventDefault();
          void submit();
        }}
      >
        <div className="set-field">
          <span className="set-label">Company Logo</span>
          <div className="set-logo-row">
            <span className={`set-logo${logo ? '' : ' empty'}`}>
              {logo ? <img src={logo} alt="Company logo" /> : <ImagePlus size={22} aria-hidden="true" />}
            </span>
            <ImageButton label="Upload Logo" icon={ImagePlus} onFile={(f) => void chooseLogo(f)} />
            {logo && (
              <ActionButton kind="ghost" icon={Trash2} onClick={() => onChange({ ...form, logo_url: '' })}>
                Remove
              </ActionButton>
            )}
          </div>
        </div>

        <TextField label="Business Name" field="businessName" form={form} onChange={onChange} required placeholder="Your Business Name" />

        <div className="set-field">
          <span className="set-label with-chip">
            Business Industries / Segments
            <span className="chip">{segments.length} Selected</span>
          </span>
          <SegmentGrid selected={segments} onToggle={(id) => onChange({ ...form, businessType: formatBusinessType(toggleBusinessSegment(segments, id)) })} />
          <span className="set-hint">
            Select all industries matching your brand (e.g. Anti-Tarnish Jewelry + Clothing Boutique). Automatically customizes product catalog
            fields, units, and barcode studio presets.
          </span>
        </div>

        <div className="set-grid two">
          <TextField label="Phone" field="phone" form={form} onChange={onChange} type="tel" />
          <TextField label="Email" field="email" form={form} onChange={onChange} type="email" />
          <label className="set-field">
            <span className="set-label">GSTIN</span>
            <input className="set-input upper" placeholder="Enter GSTIN" value={form.gstin} onChange={(e) => onChange(withTypedGstin(form, e.target.value))} />
          </label>
          <label className="set-field">
            <span className="set-label">State / UT (GST Place of Business)</span>
            <select className="set-input" value={form.state} onChange={(e) => onChange({ ...form, state: e.target.value })}>
              <option value="">Select State / UT</option>
              {INDIAN_STATES.map((s) => (
                <option key={s.code} value={s.name}>
                  {s.code}: {s.name}
                </option>
              ))}
              {form.state && !INDIAN_STATES.some((s) => s.name === form.state) && <option value={form.state}>{form.state}</option>}
            </select>
          </label>
          <TextField label="FSSAI License No (Optional)" field="fssai" form={form} onChange={onChange} />
          <TextField label="CIN (Optional)" field="cin" form={form} onChange={onChange} />
        </div>

        <label className="set-field">
          <span className="set-label">Address</span>
          <textarea className="set-input" rows={3} value={form.address} onChange={(e) => onChange({ ...form, address: e.target.value })} />
        </label>

        <div className="set-actions">
          <ActionButton type="submit" icon={Save} busy={busy}>
            Save Profile
          </ActionButton>
        </div>
      </form>
    </SettingsCard>
  );
}
