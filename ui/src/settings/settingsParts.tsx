// Building blocks of the Settings page: the section card, switches, the
// PIN entry, a number field that can be typed into freely, the
// section's save, and the page's own dialogs.
import { LoaderCircle, X, type LucideIcon } from 'lucide-react';
import { useEffect, useId, useRef, useState, type ReactNode } from 'react';
import { createPortal } from 'react-dom';
import { useAppStore } from '../shell/store';
import { PIN_LENGTH, PinBoxes } from '../accounts';
import { saveSection } from './settingsData';
import { saveFailureText, type SettingPair } from './settingsRows';
import { useDialogFocus } from '../shell/dialogFocus';

export function SettingsCard({
  id,
  icon: Icon,
  title,
  subtitle,
  tag,
  actions,
  className = '',
  children,
}: {
  id?: string;
  icon: LucideIcon;
  title: string;
  subtitle?: string;
  tag?: string;
  actions?: ReactNode;
  className?: string;
  children: ReactNode;
}) {
  const titleId = useId();
  return (
    <section id={id} className={`set-card ${className}`} aria-labelledby={titleId}>
      <header className="set-card-head">
        <span className="set-card-icon">
          <Icon size={19} aria-hidden="true" />
        </span>
        <div className="set-card-title">
          <h2 id={titleId}>
            {title}
            {tag && <span className="set-tag">{tag}</span>}
          </h2>
          {subtitle && <p>{subtitle}</p>}
        </div>
        {actions && <div className="set-card-actions">{actions}</div>}
      </header>
      <div className="set-card-body">{children}</div>
    </section>
  );
}

export function SwitchRow({
  label,
  line,
  tag,
  checked,
  onChange,
}: {
  label: string;
  line: string;
  tag?: string;
  checked: boolean;
  onChange(on: boolean): void;
}) {
  return (
    <div className={`set-switch-row${checked ? ' on' : ''}`}>
      <div className="set-switch-text">
        <span className="set-switch-label">
          {label}
          {tag && <span className="set-tag">{tag}</span>}
        </span>
        <span className="set-switch-line">{line}</span>
      </div>
      <button type="button" role="switch" aria-checked={checked} aria-label={label} className="set-switch" onClick={() => onChange(!checked)}>
        <span className="set-switch-knob" />
      </button>
    </div>
  );
}

/**
 * A PIN entry of the page: the shared four boxes (digits only, hidden), the
 * form holding the digits as one text. A form that clears its text empties
 * the boxes.
 */
export function PinField({ label, value, onChange, onEnter }: { label: string; value: string; onChange(pin: string): void; onEnter?(): void }) {
  const [digits, setDigits] = useState<string[]>(() => Array.from({ length: PIN_LENGTH }, (_, i) => value[i] ?? ''));
  useEffect(() => {
    if (value === '') setDigits(Array.from({ length: PIN_LENGTH }, () => ''));
  }, [value]);
  return (
    <div className="set-field" role="presentation">
      <span className="set-label">{label}</span>
      <PinBoxes
        label={label}
        digits={digits}
        show={false}
        onChange={(next) => {
          setDigits(next);
          onChange(next.join(''));
        }}
        onEnter={() => onEnter?.()}
      />
    </div>
  );
}

/**
 * A whole-number field: the form takes the rule's value at every change,
 * while the field shows what is being typed until it loses the focus (so
 * typing 60 does not pass through a corrected 6).
 */
export function NumberField({
  label,
  hint,
  value,
  min,
  max,
  onType,
}: {
  label: string;
  hint?: string;
  value: number;
  min: number;
  max: number;
  onType(text: string): void;
}) {
  const [draft, setDraft] = useState<string | null>(null);
  return (
    <label className="set-field">
      <span className="set-label">{label}</span>
      <input
        className="set-input"
        type="number"
        inputMode="numeric"
        min={min}
        max={max}
        value={draft ?? String(value)}
        onFocus={() => setDraft(String(value))}
        onBlur={() => setDraft(null)}
        onChange={(e) => {
          setDraft(e.target.value);
          onType(e.target.value);
        }}
      />
      {hint && <span className="set-hint">{hint}</span>}
    </label>
  );
}

export function ActionButton({
  kind = 'primary',
  icon: Icon,
  busy,
  disabled,
  onClick,
  type = 'button',
  title,
  children,
}: {
  kind?: 'primary' | 'ghost' | 'accent' | 'danger';
  icon?: LucideIcon;
  busy?: boolean;
  disabled?: boolean;
  onClick?(): void;
  type?: 'button' | 'submit';
  title?: string;
  children: ReactNode;
}) {
  return (
    <button type={type} className={`set-btn ${kind}`} disabled={disabled || busy} onClick={onClick} title={title}>
      {busy ? <LoaderCircle className="spin" size={16} aria-hidden="true" /> : Icon && <Icon size={16} aria-hidden="true" />}
      {children}
    </button>
  );
}

/**
 * Saves one section in one transaction and tells the user; resolves whether
 * it was saved. A failure shows the host's text, else the section's own.
 */
export function useSectionSave() {
  const [busy, setBusy] = useState(false);
  const save = async (pairs: readonly SettingPair[], success: string, failure: string): Promise<boolean> => {
    const { addToast } = useAppStore.getState();
    setBusy(true);
    try {
      await saveSection(pairs);
      addToast('success', success);
      return true;
    } catch (error) {
      console.error(`${failure}:`, error);
      addToast('error', saveFailureText(error, failure));
      return false;
    } finally {
      setBusy(false);
    }
  };
  return { busy, save };
}

/** A dialog of the page, drawn above everything; a press beside it, its cross or Escape closes it. */
export function SettingsModal({
  icon: Icon,
  title,
  subtitle,
  danger,
  onClose,
  onSubmit,
  footer,
  children,
}: {
  icon: LucideIcon;
  title: string;
  subtitle?: string;
  danger?: boolean;
  onClose(): void;
  onSubmit(): void;
  footer: ReactNode;
  children: ReactNode;
}) {
  const titleId = useId();
  const dialogRef = useRef<HTMLFormElement>(null);
  useDialogFocus(dialogRef);
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key === 'Escape') onClose();
    };
    document.addEventListener('keydown', onKey);
    return () => document.removeEventListener('keydown', onKey);
  }, [onClose]);
  return createPortal(
    <div className="set-backdrop" onMouseDown={(e) => e.target === e.currentTarget && onClose()}>
      <form
        ref={dialogRef}
        className={`set-modal${danger ? ' danger' : ''}`}
        role="dialog"
        aria-modal="true"
        aria-labelledby={titleId}
        onSubmit={(e) => {
          e.preventDefault();
          onSubmit();
        }}
      >
        <header className="set-modal-head">
          <span className="set-modal-icon">
            <Icon size={20} aria-hidden="true" />
          </span>
          <div>
            <h2 id={titleId}>{title}</h2>
            {subtitle && <p>{subtitle}</p>}
          </div>
          <button type="button" className="set-modal-close" aria-label="Close" onClick={onClose}>
            <X size={18} aria-hidden="true" />
          </button>
        </header>
        <div className="set-modal-body">{children}</div>
        <footer className="set-modal-foot">{footer}</footer>
      </form>
    </div>,
    document.body,
  );
}

/** A titled form inside a section; submitting it (its button or Enter) runs `onSubmit`. */
export function SubcardForm({ icon: Icon, title, onSubmit, children }: { icon: LucideIcon; title: string; onSubmit(): void; children: ReactNode }) {
  return (
    <form
      className="set-subcard"
      noValidate
      onSubmit={(e) => {
        e.preventDefault();
        onSubmit();
      }}
    >
      <h3 className="set-subtitle">
        <Icon size={16} aria-hidden="true" /> {title}
      </h3>
      {children}
    </form>
  );
}
