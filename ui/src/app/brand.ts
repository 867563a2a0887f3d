// The product's name and words, kept in one place for every screen.
export const PRODUCT_NAME = "Quavel";
export const PRODUCT_TAGLINE = "Financial Instincts";
export const APP_VERSION = "1.0.4";
