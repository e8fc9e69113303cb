// Small controls of the label studio's panels: a labelled text, number or
// choice field, a print switch, a panel frame and the tips list.

import { Volume2 } from 'lucide-react';
import type { ReactNode } from 'react';
import { playScanChime } from '../billing';
import { safeNumber } from '../shell/money';

export function Panel({ title, sub, children, className = '' }: { title: string; sub?: string; children: ReactNode; className?: string }) {
  return (
    <section className={`ls-panel ${className}`}>
      <header>
        <h3>{title}</h3>
        {sub && <p>{sub}</p>}
      </header>
      {children}
    </section>
  );
}

/** A choice shown as a card with its title and line, highlighted when chosen. */
export function OptionCard({ on, title, line, onClick, className = 'ls-format' }: { on: boolean; title: ReactNode; line: string; onClick(): void; className?: string }) {
  return (
    <button type="button" className={`${className}${on ? ' on' : ''}`} aria-pressed={on} onClick={onClick}>
      <strong>{title}</strong>
      <span>{line}</span>
    </button>
  );
}

/** A print switch: a labelled check box, or an unlabelled one beside its field. */
export function Switch({ on, onChange, label, title }: { on: boolean; onChange(on: boolean): void; label?: string; title?: string }) {
  return (
    <label className={`ls-switch${on ? ' on' : ''}`} title={title ?? label}>
      <input type="checkbox" checked={on} aria-label={label ?? title} onChange={(e) => onChange(e.target.checked)} />
      {label && <span>{label}</span>}
    </label>
  );
}

export function TextField({ label, value, onChange, placeholder, toggle }: { label: string; value: string; onChange(v: string): void; placeholder?: string; toggle?: ReactNode }) {
  return (
    <label className="ls-field">
      <span className="ls-field-label">
        {label}
        {toggle}
      </span>
      <input value={value} placeholder={placeholder} onChange={(e) => onChange(e.target.value)} />
    </label>
  );
}

/** A price field: a typed value that is not a number reads as 0. */
export function NumberField({ label, value, onChange, toggle }: { label: string; value: number; onChange(v: number): void; toggle?: ReactNode }) {
  return (
    <label className="ls-field">
      <span className="ls-field-label">
        {label}
        {toggle}
      </span>
      <input type="number" step="0.01" value={value} onChange={(e) => onChange(safeNumber(e.target.value === '' ? 0 : parseFloat(e.target.value)))} />
    </label>
  );
}

export function ChoiceField<T extends string>({ label, value, choices, onChange }: { label: string; value: T; choices: readonly (readonly [T, string])[]; onChange(v: T): void }) {
  const known = choices.some(([v]) => v === value);
  return (
    <label className="ls-field">
      <span className="ls-field-label">{label}</span>
      <select value={value} onChange={(e) => onChange(e.target.value as T)}>
        {/* A value from a product that the list does not offer is shown as it is. */}
        {!known && <option value={value}>{value}</option>}
        {choices.map(([v, text]) => (
          <option key={v} value={v}>
            {text}
          </option>
        ))}
      </select>
    </label>
  );
}

/** A whole-number count field within 1..max; a typed value that is not a number reads as 1. */
export function CountField({ label, value, max, onChange }: { label: string; value: number; max: number; onChange(v: number): void }) {
  return (
    <label className="ls-field ls-count">
      <span className="ls-field-label">{label}</span>
      <input
        type="number"
        min={1}
        max={max}
        value={value}
        onChange={(e) => {
          const n = parseInt(e.target.value, 10);
          onChange(Number.isFinite(n) ? Math.min(max, Math.max(1, n)) : 1);
        }}
      />
    </label>
  );
}

export function Tips({ title, tips }: { title: string; tips: readonly (readonly [string, string])[] }) {
  return (
    <Panel title={title} className="ls-tips">
      <button type="button" className="ls-beep" title="Test scanner audio chime" onClick={() => playScanChime()}>
        <Volume2 size={14} /> Test Beep Sound
      </button>
      <ul>
        {tips.map(([head, text]) => (
          <li key={head}>
            <strong>{head}</strong> {text}
          </li>
        ))}
      </ul>
    </Panel>
  );
}
