// The business-profile wizard that follows the first-run setup: name, trades,
// contact details, GSTIN and logo, stored in the settings.
import { Building2, Check, ImagePlus, MapPin, Phone, Receipt } from 'lucide-react';
import { useState, type DragEvent } from 'react';
import { useNavigate } from 'react-router-dom';
import { useAppStore } from '../shell/store';
import './accounts.css';
import { DEFAULT_BUSINESS_TYPE, toggleBusinessSegment } from './businessSegments';
import { AccountsBackdrop, FormError, IconField, SegmentGrid, SubmitButton, useFormFeedback } from './formParts';
import { readAsDataUrl } from './imageFile';
import { LOGO_TOO_LARGE, MAX_LOGO_BYTES, profileSettingRows } from './profileSettings';
import { saveProfileSettings, saveUserBusinessName } from './profileData';

function LogoPicker({ logo, onChoose, onRemove }: { logo: string | null; onChoose(file: File): void; onRemove(): void }) {
  const [over, setOver] = useState(false);
  if (logo) {
    return (
      <div className="logo-preview">
        <img src={logo} alt="Business logo" />
        <button type="button" className="logo-remove" onClick={onRemove} aria-label="Remove logo" title="Remove logo">
          ×
        </button>
      </div>
    );
  }
  const drop = (e: DragEvent) => {
    e.preventDefault();
    setOver(false);
    const file = Array.from(e.dataTransfer.files).find((f) => f.type.startsWith('image/'));
    if (file) onChoose(file);
  };
  return (
    <label
      className={`logo-drop${over ? ' over' : ''}`}
      onDragOver={(e) => {
        e.preventDefault();
        setOver(true);
      }}
      onDragLeave={() => setOver(false)}
      onDrop={drop}
    >
      <ImagePlus size={26} aria-hidden="true" />
      <span className="logo-drop-title">Upload Business Logo</span>
      <span className="logo-drop-hint">(Optional, Max 2MB)</span>
      <input
        type="file"
        accept="image/*"
        className="visually-hidden"
        onChange={(e) => {
          const file = e.target.files?.[0];
          e.target.value = '';
          if (file) onChoose(file);
        }}
      />
    </label>
  );
}

export default function CompleteProfile() {
  const navigate = useNavigate();
  const [businessName, setBusinessName] = useState('');
  const [segments, setSegments] = useState<string[]>([DEFAULT_BUSINESS_TYPE]);
  const [phone, setPhone] = useState('');
  const [gstin, setGstin] = useState('');
  const [address, setAddress] = useState('');
  const [logo, setLogo] = useState<string | null>(null);
  const { error, setError, refuse, shake, busy, submit } = useFormFeedback();

  const chooseLogo = async (file: File) => {
    if (file.size > MAX_LOGO_BYTES) {
      refuse(LOGO_TOO_LARGE);
      return;
    }
    try {
      setLogo(await readAsDataUrl(file));
      setError('');
    } catch (failure) {
      console.error('Failed to read logo:', failure);
    }
  };

  const save = () =>
    submit(async () => {
      if (businessName.trim() === '') {
        refuse('Business Name is required');
        return;
      }
      try {
        // Separate writes, as the Settings page later edits them one by one; a
        // failure stops here and the guard keeps sending the Owner back.
        await saveProfileSettings(profileSettingRows({ businessName, segments, phone, gstin, address, logo }));
        const store = useAppStore.getState();
        const user = store.currentUser;
        if (user) {
          const name = businessName.trim();
          await saveUserBusinessName(user.id, name);
          store.setCurrentUser({ ...user, business_name: name });
        }
        store.setBusinessProfileComplete(true);
        store.addToast('success', 'Business profile saved! Welcome to Tarvenix Pro.');
        navigate('/', { replace: true });
      } catch (failure) {
        console.error('Failed to save profile:', failure);
        refuse('Failed to save profile. Please try again.');
      }
    });

  return (
    <AccountsBackdrop width="profile">
        <section className="glass login-card profile-card" aria-labelledby="profile-title">
          <ol className="wizard-steps" aria-label="Setup progress">
            <li className="done">
              <span className="step-dot">
                <Check size={14} aria-hidden="true" />
              </span>
              Account
            </li>
            <li className="step-line" aria-hidden="true" />
            <li className="current" aria-current="step">
              <span className="step-dot">2</span>
              Profile
            </li>
          </ol>
          <h2 id="profile-title">Complete Your Business Profile</h2>
          <p className="login-lead">This information will appear on your invoices</p>

          <form
            className="profile-form"
            onSubmit={(e) => {
              e.preventDefault();
              void save();
            }}
          >
            <LogoPicker logo={logo} onChoose={(file) => void chooseLogo(file)} onRemove={() => setLogo(null)} />

            <IconField label="Business Name *" icon={Building2}>
              <input
                type="text"
                placeholder="Your Business Name"
                aria-required="true"
                value={businessName}
                autoFocus
                onChange={(e) => setBusinessName(e.target.value)}
              />
            </IconField>

            <div className="field">
              <span className="field-label with-action">
                Business Industries / Segments
                <span className="chip">{segments.length} Selected</span>
              </span>
              <span className="field-hint">Select all that apply to your brand (e.g. Anti-Tarnish Jewelry + Clothing Boutique)</span>
              <SegmentGrid selected={segments} onToggle={(id) => setSegments((s) => toggleBusinessSegment(s, id))} />
            </div>

            <div className="field-grid">
              <IconField label="Phone Number" icon={Phone}>
                <input type="tel" placeholder="Phone number" value={phone} onChange={(e) => setPhone(e.target.value)} />
              </IconField>
              <IconField label="GSTIN" icon={Receipt}>
                <input type="text" className="upper" placeholder="GSTIN (Optional)" value={gstin} onChange={(e) => setGstin(e.target.value)} />
              </IconField>
            </div>

            <IconField label="Business Address" icon={MapPin}>
              <textarea rows={3} placeholder="Your business address" value={address} onChange={(e) => setAddress(e.target.value)} />
            </IconField>

            <FormError error={error} shake={shake} />
            <SubmitButton busy={busy}>Complete Setup</SubmitButton>
          </form>
        </section>
    </AccountsBackdrop>
  );
}
