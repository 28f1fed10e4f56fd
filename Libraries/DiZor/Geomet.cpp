// Placeholder until the geometry unit lands.
