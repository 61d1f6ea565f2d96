// Stands in for the game library while no behaviour exists yet.
